#include "ui/grid/model/GridEventTracker.h"

#include <cassert>

namespace pe {

namespace {

// A row after |delta| rows were inserted at `at` (delta > 0) or removed from
// `at` on (delta < 0); -1 when it went away.
void Shift(int& row, int at, int delta)
{
    if (row < at)
        return;
    if (delta < 0 && row < at - delta)
        row = -1;
    else
        row += delta;
}

}  // namespace

void GridEventTracker::RowsShifted(int at, int delta)
{
    told_.rows += delta;
    Shift(told_.cursor.row, at, delta);
    Shift(valuesRow_, at, delta);
}

void GridEventTracker::Replaced(int rows)
{
    using K = GridEventKind;
    held_.clear();
    if (told_.rows > 0)
        held_.push_back(RowsEvent(K::RowsRemoved, 0, told_.rows, true));
    if (rows > 0)
        held_.push_back(RowsEvent(K::RowsInserted, 0, rows, true));
}

void GridEventTracker::Happened(const GridEvent& event)
{
    held_.push_back(event);
}

void GridEventTracker::Track(const GridSnapshot& now, const std::function<void(const GridEvent&)>& emit)
{
    using K = GridEventKind;
    // Taken first: a handler of an event may make the dataset tell more.
    std::vector<GridEvent> held;
    held.swap(held_);
    for (const GridEvent& event : held) {
        if (event.kind == K::RowsInserted)
            RowsShifted(event.at, event.count);
        else if (event.kind == K::RowsRemoved)
            RowsShifted(event.at, -event.count);
        emit(event);
    }
    // Every change of the rows is told by the dataset.
    assert(told_.rows == now.rows);

    if (now.cursor != told_.cursor) {
        GridEvent moved;
        moved.kind = K::CursorMoved;
        moved.from = told_.cursor;
        moved.to = now.cursor;
        emit(moved);
    }
    if (now.state != told_.state) {
        GridEvent changed = RowsEvent(K::RowStateChanged, now.cursor.row);
        changed.state = now.state;
        emit(changed);
    }
    told_ = now;
    told_.values.reset();

    if (!now.values)
        return;
    const std::vector<ShownValue>& values = *now.values;
    if (now.cursor.row >= 0 && now.cursor.row == valuesRow_) {
        GridEvent changed = RowsEvent(K::RowChanged, now.cursor.row);
        // A column moved or set anew is no change of the row's values.
        for (std::size_t i = 0; i < values.size() && i < valuesTold_.size(); ++i) {
            if (values[i].field == valuesTold_[i].field && values[i].text != valuesTold_[i].text)
                changed.columns.push_back(static_cast<int>(i));
        }
        if (!changed.columns.empty())
            emit(changed);
    }
    valuesTold_ = values;
    valuesRow_ = now.cursor.row;
}

}  // namespace pe
