// What happened in the grid, as the controller tells it to its listeners
// after each change: the view repaints on these and the accessible table
// tells assistive technologies from them, instead of comparing what they
// last showed with what is there now.
#pragma once

#include <string>
#include <vector>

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
    RowChanged,  // at: the current row, columns: those whose shown value changed (a post, a cancel, a
                 // value set by a control, the row read again); the cursor stayed on the row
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
    std::vector<int> columns;  // RowChanged: the columns changed, in order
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
// "editor opened 2,1", "editor closed", "changed 2:0,3".
std::string Describe(const GridEvent& event);

// Hears what happens in the grid: registered with the controller
// (GridController::AddListener), as the view is to repaint and the
// accessible table is while it exists. A listener never throws: it hears in
// the middle of the controller's work.
class GridListener {
public:
    virtual ~GridListener() = default;
    // What happened, told as it happens.
    virtual void GridChanged(const GridEvent& event) noexcept = 0;
    // Everything that happened has been told, and what the grid shows may
    // have changed besides (columns, widths, scrolling, the focus, the
    // editor's place): a listener brings itself up to date.
    virtual void GridRefreshed() noexcept {}
    // A user step (a key, a click, a wheel turn, a scroll-bar move) holds
    // what is told to assistive technologies until it ends (false), so that
    // only its outcome is told, once. Calls nest; what the step changed is
    // told before the last one ends.
    virtual void GridStepHeld(bool /*held*/) noexcept {}
};

}  // namespace pe
