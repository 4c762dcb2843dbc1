#include "ui/grid/model/GridMouse.h"

#include "ui/grid/model/GridController.h"

#include "data/dataset/TDataSet.h"

#include <algorithm>
#include <cstdlib>

namespace pe {

int GridMouse::ColumnAtX(int x) const
{
    const int count = grid_.layout_.ColumnCount();
    if (count == 0)
        return -1;
    for (int column = 0; column < count; ++column) {
        const int left = grid_.layout_.ColumnLeft(column);
        if (x < left + grid_.layout_.ColumnWidth(column))
            return column;
    }
    return count - 1;
}

void GridMouse::Down(int x, int y, GridMouseButton button)
{
    drag_ = {};
    if (button != GridMouseButton::Left)
        return;
    const GridHit hit = grid_.HitTest(x, y);
    // The focus coming in and the move are one step for a screen reader.
    const GridController::NoticeHold hold(grid_.view_);
    if (grid_.view_)
        grid_.view_->FocusGrid();
    switch (hit.area) {
    case GridHit::Area::Cell:
    case GridHit::Area::Indicator: {
        const int row = grid_.topRow_ + hit.slot;
        if (!grid_.DataSetOpen() || row >= grid_.RowsShown())
            return;
        grid_.UserStep([&] {
            if (row != grid_.CurrentRow()) {
                grid_.WriteEditorText();
                grid_.MoveToRow(row);
                if (hit.area == GridHit::Area::Cell)
                    grid_.SetCurrentColumn(hit.column);
            } else if (hit.area == GridHit::Area::Cell) {
                if (hit.column != grid_.currentColumn_)
                    grid_.GoToCell(hit.column);
                else if (!grid_.editor_.IsOpen())
                    drag_ = {DragKind::PendingEditor, hit.column, x, 0};
            }
        });
        return;
    }
    case GridHit::Area::TitleBorder:
        if (grid_.options_.Has(GridOption::dgColumnResize))
            drag_ = {DragKind::Resize, hit.column, x, grid_.layout_.ColumnWidth(hit.column)};
        return;
    case GridHit::Area::Title:
        if (grid_.options_.Has(GridOption::dgColumnMove))
            drag_ = {DragKind::PendingMove, hit.column, x, 0};
        return;
    default:
        return;
    }
}

void GridMouse::Move(int x, int /*y*/)
{
    switch (drag_.kind) {
    case DragKind::Resize:
        grid_.ResizeColumn(drag_.column, drag_.startWidth + (x - drag_.startX));
        break;
    case DragKind::PendingMove:
        if (std::abs(x - drag_.startX) > 4)
            drag_.kind = DragKind::Move;
        break;
    default:
        break;
    }
}

void GridMouse::Up(int x, int y, GridMouseButton button)
{
    const Drag drag = drag_;
    drag_ = {};
    if (button != GridMouseButton::Left)
        return;
    switch (drag.kind) {
    case DragKind::PendingEditor: {
        const GridHit hit = grid_.HitTest(x, y);
        if (hit.area == GridHit::Area::Cell && hit.column == grid_.currentColumn_ &&
            grid_.topRow_ + hit.slot == grid_.CurrentRow())
            grid_.OpenEditor(EditorOpenMode::SelectAll);
        break;
    }
    case DragKind::Move: {
        const int target = ColumnAtX(std::max(x, grid_.layout_.FixedWidth()));
        if (target >= 0 && target != drag.column)
            grid_.MoveColumn(drag.column, target);
        break;
    }
    default:
        break;
    }
}

void GridMouse::Wheel(int steps)
{
    if (!grid_.DataSetOpen() || steps == 0)
        return;
    const int direction = steps > 0 ? 1 : -1;
    grid_.UserStep([&] {
        for (int i = 0; i != steps; i += direction)
            WheelStep(direction);
    });
}

// One wheel step lands on the row shown next to the current one, as Up and
// Down do. An untouched new row is dropped on the way and is no step of its
// own; where no row is shown in that direction it stays as it is. A new row
// is untouched only when no control holds a value for it, the edit box's
// typed text included, so those are gathered first.
void GridMouse::WheelStep(int direction)
{
    TDataSet* ds = grid_.link_.DataSet();
    if (ds->State() == TDataSetState::dsInsert) {
        grid_.WriteEditorText();
        ds->UpdateRecord();
        if (grid_.UntouchedNewRow()) {
            const int newRow = grid_.CurrentRow();
            const bool rowBelow = newRow + 1 < grid_.RowsShown() || !grid_.IsLastRow();
            if (direction > 0 ? !rowBelow : newRow == 0)
                return;
            ds->Cancel();  // the rows below move up by one
            const int target = direction > 0 ? newRow : newRow - 1;
            if (grid_.CurrentRow() != target)
                ds->MoveBy(target - grid_.CurrentRow());
            return;
        }
    }
    ds->MoveBy(direction);
}

}  // namespace pe
