// Turns the dataset's notifications into what happened in the grid. The
// dataset tells its controls only that something changed (rows redisplayed,
// the cursor moved, the state changed); the grid's controller takes a
// snapshot of what it shows after each of them, and this tracker tells, as
// typed events, what happened since the last one: rows added or gone, a
// row written or its change dropped, the cursor moved, the row's state
// changed. What the snapshot alone cannot show, the controller says: that
// it is cancelling the row's change, or deleting a row.
#pragma once

#include "ui/grid/model/GridEvents.h"

#include <functional>

namespace pe {

// What the grid shows of the dataset at one moment.
struct GridSnapshot {
    bool active = false;
    int rows = 0;           // rows in memory, the pending new row included
    int insertRow = -1;     // the pending new row
    bool editing = false;   // the current row is being edited (not new)
    bool modified = false;  // the row being changed holds a changed value
    GridCell cursor;
    GridIndicator state = GridIndicator::None;  // the current row's
};

// What the controller is doing while the dataset notifies.
struct GridIntent {
    bool cancelling = false;  // dropping the current row's change
    int deleting = -1;        // the row being deleted
};

class GridEventTracker {
public:
    // Emits what happened between the last snapshot and now, in order:
    // rows added or gone, a row written or dropped, the cursor, the state.
    void Track(const GridSnapshot& now, const GridIntent& intent,
               const std::function<void(const GridEvent&)>& emit);

private:
    void RowsShifted(int at, int delta);  // the rows of told_ after an insertion or removal

    GridSnapshot told_;
};

}  // namespace pe
