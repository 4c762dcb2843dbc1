// Tells what happened in the grid, in order. The dataset tells its links
// what it did to the rows (read, a new row begun, posted, cancelled,
// deleted) the moment it does it, sometimes in the middle of other work;
// the tracker keeps those until the controller has settled, then tells
// them with what followed from them: the cursor moved, the current row's
// state changed.
#pragma once

#include "ui/grid/model/GridEvents.h"

#include <functional>
#include <vector>

namespace pe {

// What the grid shows of the dataset at one moment.
struct GridSnapshot {
    int rows = 0;  // rows in memory, the pending new row included
    GridCell cursor;
    GridIndicator state = GridIndicator::None;  // the current row's
};

class GridEventTracker {
public:
    // Every row was replaced (the data opened, closed or changed source):
    // drops what was not yet told; the rows told go, rows come.
    void Replaced(int rows);
    // A row event the dataset told: rows read, inserted or removed, a row
    // written or its change dropped.
    void Happened(const GridEvent& event);
    // Emits the row events held, in order, then the cursor's move and the
    // current row's state when they differ from what was last told.
    void Track(const GridSnapshot& now, const std::function<void(const GridEvent&)>& emit);

private:
    void RowsShifted(int at, int delta);  // the rows of told_ after an insertion or removal

    std::vector<GridEvent> held_;
    GridSnapshot told_;
};

}  // namespace pe
