/*
 * Turns left-button presses, moves and releases into grid actions: opening the editor, resizing a
 * column or moving one. A press records in drag_ what may follow, moves resize at once or arm a
 * column move, and the release finishes the gesture and clears the state.
 */
#include "ui/grid/model/GridMouse.h"

#include <algorithm>
#include <cstdlib>

namespace pe {

int GridMouse::ColumnAtX(int x) const
{
    const GridLayout& layout = grid_.Layout();
    const int count = layout.ColumnCount();
    if (count == 0)
        return -1;
    for (int column = 0; column < count; ++column) {
        // The first right edge beyond x decides, so a point left of all columns gives column 0 and
        // one past the end gives the last.
        if (x < layout.ColumnLeft(column) + layout.ColumnWidth(column))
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
    const bool onCurrentCell = grid_.PressAt(hit);
    switch (hit.area) {
    case GridHit::Area::Cell:
        if (onCurrentCell)
            drag_ = {DragKind::PendingEditor, hit.column, x, 0};
        return;
    case GridHit::Area::TitleBorder:
        if (grid_.Options().Has(GridOption::dgColumnResize))
            drag_ = {DragKind::Resize, hit.column, x, grid_.Layout().ColumnWidth(hit.column)};
        return;
    case GridHit::Area::Title:
        if (grid_.Options().Has(GridOption::dgColumnMove))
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
        // Measured from the press, not from the previous move, so steps do not add up: width 80
        // pressed at 200 and now at 230 gives 110.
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
    // Cleared before the button is checked, so releasing another button also ends the gesture.
    drag_ = {};
    if (button != GridMouseButton::Left)
        return;
    switch (drag.kind) {
    case DragKind::PendingEditor: {
        const GridHit hit = grid_.HitTest(x, y);
        // The rows may have scrolled since the press, so the slot is turned into a row again and
        // compared with the current cell.
        if (hit.area == GridHit::Area::Cell && hit.column == grid_.CurrentColumn() &&
            grid_.TopRow() + hit.slot == grid_.CurrentRow())
            grid_.OpenEditor(EditorOpenMode::SelectAll);
        break;
    }
    case DragKind::Move: {
        // Raising x to the fixed width keeps a drop further left from choosing a column that is
        // scrolled out of view.
        const int target = ColumnAtX(std::max(x, grid_.Layout().FixedWidth()));
        if (target >= 0 && target != drag.column)
            grid_.MoveColumn(drag.column, target);
        break;
    }
    default:
        break;
    }
}

}  // namespace pe
