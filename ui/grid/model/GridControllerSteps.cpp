// The grid controller's user steps (a key, a click, a wheel turn, a
// scroll-bar move run as one step, undone as one when it fails), what it
// tells its view of what happened, and its side of the mouse rules.
#include "ui/grid/model/GridController.h"

#include "data/dataset/TDataSet.h"
#include "data/dataset/TField.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace pe {

// ---------------------------------------------------------------------------
// What happened

void GridController::AddListener(GridListener* listener)
{
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void GridController::RemoveListener(GridListener* listener) noexcept
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void GridController::Emit(const GridEvent& event)
{
    Tell([&](GridListener& listener) { listener.GridChanged(event); });
}

void GridController::Observe()
{
    GridSnapshot now;
    now.cursor = {CurrentRow(), currentColumn_};
    now.rows = RowsShown();
    now.state = IndicatorOf(now.cursor.row);
    if (held_ == 0 && now.cursor.row >= 0) {
        std::vector<ShownValue> values;
        values.reserve(columns_.size());
        for (int column = 0; column < static_cast<int>(columns_.size()); ++column)
            values.push_back({columns_[column].fieldName, CellText(now.cursor.row, column)});
        now.values = std::move(values);
    } else if (held_ == 0) {
        now.values.emplace();
    }
    tracker_.Track(now, [this](const GridEvent& event) { Emit(event); });
}

void GridController::Invalidate()
{
    Observe();
    Tell([](GridListener& listener) { listener.GridRefreshed(); });
}

// The listeners come up to date before the view opens, moves or closes the
// editor widget: a screen reader hears of the editor inside its cell before
// the editor takes the focus.
void GridController::NotifyEditor()
{
    Tell([](GridListener& listener) { listener.GridRefreshed(); });
    if (view_)
        view_->EditorStateChanged();
}

GridController::NoticeHold::NoticeHold(GridController& grid) : grid_(grid)
{
    ++grid_.held_;
    grid_.Tell([](GridListener& listener) { listener.GridStepHeld(true); });
}

GridController::NoticeHold::~NoticeHold()
{
    if (--grid_.held_ == 0)
        grid_.Observe();  // the values the step ended with
    grid_.Tell([](GridListener& listener) { listener.GridStepHeld(false); });
}

void GridController::EditorOpenedEvent()
{
    GridEvent opened;
    opened.kind = GridEventKind::EditorOpened;
    opened.to = {CurrentRow(), currentColumn_};
    Emit(opened);
}

void GridController::CloseEditorState()
{
    editor_.Close();
    Emit(RowsEvent(GridEventKind::EditorClosed, -1));
}

void GridController::CancelRow()
{
    link_.DataSet()->Cancel();
}

// ---------------------------------------------------------------------------
// User steps

GridController::StepUndo::StepUndo(GridController& grid)
    : grid_(grid), row_(grid.CurrentRow()), column_(grid.currentColumn_), editor_(grid.editor_)
{
    if (const TDataSet* ds = grid.link_.DataSet())
        state_ = ds->State();
    if (grid.view_)
        focus_ = grid.view_->MarkFocus();
}

void GridController::StepUndo::Restore() noexcept
{
    GridController& g = grid_;
    try {
        if (column_ != g.currentColumn_)
            g.SetCurrentColumn(column_);
        const TDataSet* ds = g.link_.DataSet();
        const bool sameRow = g.DataSetOpen() && g.CurrentRow() == row_ && ds->State() == state_;
        if (editor_.IsOpen() && sameRow && g.CellAllowsChanges()) {
            if (g.editor_.IsOpen() && g.editor_.Text() == editor_.Text()) {
                g.editor_.SetChanged(g.editor_.Changed() || editor_.Changed());
            } else {
                g.CloseEditorState();  // reopened, so the view shows the text anew
                g.NotifyEditor();
                g.editor_ = editor_;
                g.EditorOpenedEvent();
                g.NotifyEditor();
            }
        } else if (!editor_.IsOpen() && g.editor_.IsOpen()) {
            g.CloseEditor(false);
        }
    } catch (...) {
        // The step's own error is the one reported.
    }
    if (focus_)
        focus_->Restore();
}

// ---------------------------------------------------------------------------
// Mouse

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

void GridController::MoveToCell(int row, int column)
{
    if (!DataSetOpen() || row < 0 || row >= RowsShown() || column < 0 ||
        column >= static_cast<int>(columns_.size()))
        return;
    UserStep([&] {
        if (row != CurrentRow()) {
            WriteEditorText();
            MoveToRow(row);
            SetCurrentColumn(column);
        } else if (column != currentColumn_) {
            GoToCell(column);
        }
    });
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
