// What happened in the grid, as the controller tells it to its view after
// each change: the painter and the accessible table both follow these
// instead of comparing what they last showed with what is there now.
#pragma once

#include <string>

namespace pe {

enum class GridIndicator { None, Browse, Edit, Insert };

enum class GridEventKind {
    RowsInserted,     // at, count: rows now at at..at+count-1; fromFile: read, not added by the user
    RowsRemoved,      // at, count: the rows that were at at..at+count-1; fromFile: gone with the data, or
                      // no longer in the file after a write's rules acted
    RowWritten,       // at: the row whose change went into the file
    ChangeCancelled,  // at: the row whose change was dropped (a new row: removed just before)
    CursorMoved,      // from -> to (row, column); a row of -1: none
    RowStateChanged,  // at: the current row, state: its indicator now
    EditorOpened,     // at: the row, column: the cell
    EditorClosed,
};

struct GridCell {
    int row = -1;
    int column = 0;
    bool operator==(const GridCell&) const = default;
};

struct GridEvent {
    GridEventKind kind{};
    int at = -1;
    int count = 0;
    bool fromFile = false;
    GridCell from;
    GridCell to;
    GridIndicator state = GridIndicator::None;
    bool operator==(const GridEvent&) const = default;
};

// Events of rows: inserted or removed (with a count), written, cancelled.
inline GridEvent RowsEvent(GridEventKind kind, int at, int count = 0, bool fromFile = false)
{
    GridEvent event;
    event.kind = kind;
    event.at = at;
    event.count = count;
    event.fromFile = fromFile;
    return event;
}

// One line per event, for logs and tests: "inserted 3+1", "removed 2+1 file",
// "written 2", "cancelled 2", "cursor 1,0>2,0", "state 2 edit",
// "editor opened 2,1", "editor closed".
std::string Describe(const GridEvent& event);

}  // namespace pe
