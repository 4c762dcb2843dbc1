// The grid controller's user steps (a key, a click, a wheel turn, a
// scroll-bar move run as one step, undone as one when it fails) and what it
// tells its listeners of what happened.
#include "ui/grid/model/GridController.h"

#include "data/dataset/TDataSet.h"

#include <algorithm>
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

}  // namespace pe
