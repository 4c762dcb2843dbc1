// Tells what happened in the grid, in order. The dataset tells its links
// what it did to the rows (read, a new row begun, posted, cancelled,
// deleted) the moment it does it, sometimes in the middle of other work;
// the tracker keeps those until the controller has settled, then tells
// them with what followed from them: the cursor moved, the current row's
// state changed, the current row's shown values changed.
#pragma once

#include "ui/grid/model/GridEvents.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pe {

// One column's value as the grid shows it in the current row.
struct ShownValue {
    std::string field;  // the column's field name
    std::string text;
    bool operator==(const ShownValue&) const = default;
};

// What the grid shows of the dataset at one moment.
struct GridSnapshot {
    int rows = 0;  // rows in memory, the pending new row included
    GridCell cursor;
    GridIndicator state = GridIndicator::None;  // the current row's
    // The current row's values, column by column; none while a step holds
    // its notices (the values it ends with are what counts).
    std::optional<std::vector<ShownValue>> values;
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
    // current row's state when they differ from what was last told, then
    // the columns of the current row whose shown values differ from those
    // last told for the same row.
    void Track(const GridSnapshot& now, const std::function<void(const GridEvent&)>& emit);

private:
    void RowsShifted(int at, int delta);  // the rows told after an insertion or removal

    std::vector<GridEvent> held_;
    GridSnapshot told_;  // without values: those are valuesTold_
    std::vector<ShownValue> valuesTold_;
    int valuesRow_ = -1;  // the row valuesTold_ are of; -1: none, or it went away
};

}  // namespace pe
