// What the grid's accessible table last reported, and the objects it made.
// It listens to the grid's controller while it exists: rows are signalled
// as the events come, and what a step came to (the cursor, the focus, the
// row's state, a changed value, the editor) is told when it ends.
#pragma once

#include "ui/grid/model/GridController.h"

#include <atk/atk.h>
#include <gtk/gtk.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

struct PeGridCell;

namespace pe {

// What the table last reported, and the objects it made; the grid's
// listener from the table's making until it goes defunct.
struct TableState : GridListener {
    void GridChanged(const GridEvent& event) noexcept override;  // Apply
    void GridRefreshed() noexcept override;                      // Sync
    void GridStepHeld(bool held) noexcept override;              // Hold

    GtkWidget* area = nullptr;  // null once the widget is gone
    AtkObject* table = nullptr;
    std::map<std::pair<int, int>, PeGridCell*> cells;  // made and still alive; not owned
    std::vector<AtkObject*> headers;                   // owned
    PeGridCell* current = nullptr;                     // owned: the cell at the cursor
    AtkObject* editorCell = nullptr;                   // the cell the editor was reported in
    std::vector<std::string> titles;
    std::string notice;       // its row's state
    std::string position;     // where the cursor is, when reading the row it entered does not say
    std::string description;  // the current cell's: the position, then the notice
    int topRow = 0;           // the rows and columns in view
    int leftOffset = 0;
    int hold = 0;  // the steps in progress (the grid's and the table's own)
    // What the grid told since the cursor was last announced; told at the
    // end of the step.
    struct Outcome {
        bool moved = false;       // the cursor is on another cell
        bool rowEntered = false;  // ... of another row
        bool stateChanged = false;
        bool valueChanged = false;                                    // the current cell's shown value
        enum class End { None, Written, Cancelled } end = End::None;  // the row's change, last told
    } outcome;
    bool focused = false;
    bool editorOpen = false;
    // The accessibility module's handler of the table's focus-event (0
    // without a module): it marks the object it last saw take the focus as
    // focused or not when the drawing area gains or loses the keyboard.
    gulong moduleFocusHandler = 0;
    bool moduleFocusBlocked = false;
    bool focusInHeld = false;  // the area took the keyboard within the step
};

}  // namespace pe

namespace pe::gridaccessible {

// The grid the table shows; null once the widget or its controller is gone.
GridController* ControllerOf(const TableState* state);
// The columns the table has: those both configured and laid out.
int ColumnCount(const GridController& grid);
// The table's children: the column headers first (index = column), then the
// cells row by row (index = columns + row * columns + column); -1 when the
// index would not fit an int.
int CellIndex(const GridController& grid, int row, int column);
// The column headers, made when first asked for and owned by the state; null
// for a column the table does not have.
AtkObject* HeaderAt(TableState& state, int column);
// Whether the grid's drawing area has the keyboard focus.
bool AreaFocused(const TableState& state, const GridController& grid);
// A new reference to the cell at row/column, made when nobody holds it.
AtkObject* RefCell(TableState& state, int row, int column);
// The cell at the cursor (the state takes over cell's reference).
void SetCurrent(TableState& state, PeGridCell* cell);
// What happened in the grid: rows are signalled at once, the rest is kept
// for the outcome of the step.
void Apply(TableState& state, const GridEvent& event);
// A step begins (held) or ends: while one is in progress (they nest) the
// cursor is not announced; the last to end tells the step's outcome, once.
void Hold(TableState& state, bool held);
// The drawing area takes the keyboard: within a step, the module's notice
// of it is held (before its handler runs) for the step's outcome to tell, and
// let go again once it has run (done).
void AreaFocusIn(TableState& state, bool done);
// Tells what the step (or the change outside a step) came to: the cursor,
// the focus, the row's state, the value shown, the editor.
void Sync(TableState& state);
// The widget or its controller is gone: the table stops listening to the
// grid, and everything made goes defunct.
void Detach(TableState& state);

}  // namespace pe::gridaccessible
