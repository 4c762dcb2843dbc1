/*
 * Turns a grid event into one line of text from the fields its kind uses, with helpers that spell
 * a cell as row,column and an indicator as a word.
 */
#include "ui/grid/model/GridEvents.h"

namespace pe {

namespace {

std::string Cell(const GridCell& cell)
{
    return std::to_string(cell.row) + "," + std::to_string(cell.column);
}

const char* StateName(GridIndicator indicator)
{
    switch (indicator) {
    case GridIndicator::Browse:
        return "browse";
    case GridIndicator::Edit:
        return "edit";
    case GridIndicator::Insert:
        return "insert";
    case GridIndicator::None:
        break;
    }
    return "none";
}

}  // namespace

std::string Describe(const GridEvent& event)
{
    // Built ahead of the switch, though just the inserted and removed kinds use it: at 3, count 1
    // and fromFile set give "3+1 file".
    const std::string rows =
        std::to_string(event.at) + "+" + std::to_string(event.count) + (event.fromFile ? " file" : "");
    switch (event.kind) {
    case GridEventKind::RowsInserted:
        return "inserted " + rows;
    case GridEventKind::RowsRemoved:
        return "removed " + rows;
    case GridEventKind::RowWritten:
        return "written " + std::to_string(event.at);
    case GridEventKind::ChangeCancelled:
        return "cancelled " + std::to_string(event.at);
    case GridEventKind::CursorMoved:
        return "cursor " + Cell(event.from) + ">" + Cell(event.to);
    case GridEventKind::RowStateChanged:
        return "state " + std::to_string(event.at) + " " + StateName(event.state);
    // The cell comes from the event's to field; at is not printed, so an event of this kind needs
    // to filled in.
    case GridEventKind::EditorOpened:
        return "editor opened " + Cell(event.to);
    case GridEventKind::EditorClosed:
        return "editor closed";
    case GridEventKind::RowChanged: {
        // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) on a
        // sum of short strings here.
        std::string text = "changed ";
        text += std::to_string(event.at);
        text += ':';
        for (std::size_t i = 0; i < event.columns.size(); ++i) {
            if (i)
                text += ',';
            text += std::to_string(event.columns[i]);
        }
        return text;
    }
    }
    // Every listed kind returns inside the switch, so only a value outside the enumeration gets
    // here; a new kind needs its own case.
    return "?";
}

}  // namespace pe
