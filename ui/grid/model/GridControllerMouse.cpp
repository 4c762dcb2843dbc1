// The grid controller's side of the mouse rules (GridMouseTarget): a press,
// a release, the wheel, and the columns resized and moved by their titles.
#include "ui/grid/model/GridController.h"

#include "data/dataset/TDataSet.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace pe {

GridHit GridController::HitTest(int x, int y) const
{
    return layout_.HitTest(x, y, options_.Has(GridOption::dgColumnResize) ? 3 : 0);
}

void GridController::MouseUp(int x, int y, GridMouseButton button)
{
    const NoticeHold hold(*this);  // the editor a release opens is told once
    mouse_.Up(x, y, button);
}

bool GridController::PressAt(const GridHit& hit)
{
    // The focus coming in and the move are one step for a screen reader.
    const NoticeHold hold(*this);
    if ((hit.area != GridHit::Area::Cell && hit.area != GridHit::Area::Indicator) || !DataSetOpen()) {
        if (view_)
            view_->FocusGrid();
        return false;
    }
    bool onCurrentCell = false;
    // The focus comes into the grid as part of the step, so a step that
    // fails gives the keyboard back to the control that had it before the
    // press (the edit box, whose typed title the move tried to write).
    UserStep([&] {
        if (view_)
            view_->FocusGrid();
        const int row = topRow_ + hit.slot;
        if (row >= RowsShown())
            return;
        if (row != CurrentRow()) {
            WriteEditorText();
            MoveToRow(row);
            if (hit.area == GridHit::Area::Cell)
                SetCurrentColumn(hit.column);
        } else if (hit.area == GridHit::Area::Cell) {
            if (hit.column != currentColumn_)
                GoToCell(hit.column);
            else
                onCurrentCell = !editor_.IsOpen();
        }
    });
    return onCurrentCell;
}

void GridController::WheelRows(int steps)
{
    if (!DataSetOpen() || steps == 0)
        return;
    const int direction = steps > 0 ? 1 : -1;
    UserStep([&] {
        for (int i = 0; i != steps; i += direction)
            WheelStep(direction);
    });
}

// One wheel step lands on the row shown next to the current one, as Up and
// Down do. An untouched new row is dropped on the way and is no step of its
// own; where no row is shown in that direction it stays as it is. A new row
// is untouched only when no control holds a value for it, the edit box's
// typed text included, so those are gathered first.
void GridController::WheelStep(int direction)
{
    TDataSet* ds = link_.DataSet();
    if (ds->State() == TDataSetState::dsInsert) {
        WriteEditorText();
        ds->UpdateRecord();
        if (UntouchedNewRow()) {
            const int newRow = CurrentRow();
            const bool rowBelow = newRow + 1 < RowsShown() || !IsLastRow();
            if (direction > 0 ? !rowBelow : newRow == 0)
                return;
            CancelRow();  // the rows below move up by one
            const int target = direction > 0 ? newRow : newRow - 1;
            if (CurrentRow() != target)
                ds->MoveBy(target - CurrentRow());
            return;
        }
    }
    ds->MoveBy(direction);
}

void GridController::ResizeColumn(int column, int width)
{
    assert(column >= 0 && column < static_cast<int>(columns_.size()));  // a title the mouse hit
    columns_[column].storedWidth = std::max(4, width);
    SetFontMetrics(metrics_, titleWidth_);
}

void GridController::MoveColumn(int from, int to)
{
    assert(from >= 0 && from < static_cast<int>(columns_.size()) && to >= 0 &&
           to < static_cast<int>(columns_.size()));  // titles the mouse hit
    if (from == to)
        return;
    WriteEditorText();
    CloseEditor(false);
    std::vector<int> widths = layout_.ColumnWidths();
    GridColumn moved = std::move(columns_[from]);
    columns_.erase(columns_.begin() + from);
    columns_.insert(columns_.begin() + to, std::move(moved));
    const int width = widths[from];
    widths.erase(widths.begin() + from);
    widths.insert(widths.begin() + to, width);
    layout_.SetColumnWidths(std::move(widths));
    if (currentColumn_ == from)
        currentColumn_ = to;
    else if (from < currentColumn_ && to >= currentColumn_)
        --currentColumn_;
    else if (from > currentColumn_ && to <= currentColumn_)
        ++currentColumn_;
    Invalidate();
    if (view_)
        view_->ScrollStateChanged();
}

}  // namespace pe
