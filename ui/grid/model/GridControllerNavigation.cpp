// The grid controller's moves: the scroll bars' state and their moves, the
// current row and column kept in view, and every move of the cursor (rows,
// columns, Tab, the cell steps of the open editor, a cell asked for).
#include "ui/grid/model/GridController.h"

#include "data/dataset/TDataSet.h"

#include <algorithm>

namespace pe {

// ---------------------------------------------------------------------------
// Scrolling

GridController::ScrollState GridController::SyncScrollState()
{
    ScrollState state;
    state.rowCount = RecordCountOrZero();
    Invalidate();  // counting read the remaining rows
    // No current row (-1) is shown as position 0.
    state.position = std::max(0, CurrentRow());
    state.page = layout_.FullyVisibleRows();
    state.dataWidth = layout_.DataWidth();
    state.viewWidth = layout_.DataViewWidth();
    state.leftOffset = layout_.LeftOffset();
    return state;
}

void GridController::VerticalScrollTo(int row)
{
    if (!DataSetOpen())
        return;
    const int rows = RowsShown();
    // With no rows the upper bound below would be -1, under the lower bound 0, which std::clamp
    // does not allow.
    if (rows == 0)
        return;
    UserStep([&] { MoveToRow(std::clamp(row, 0, rows - 1)); });
}

void GridController::HorizontalScrollTo(int offset)
{
    layout_.SetLeftOffset(offset);
    Invalidate();
    // The editor widget has to follow its cell to the new offset.
    NotifyEditor();
}

int GridController::RecordCountOrZero()
{
    return DataSetOpen() ? link_.DataSet()->RecordCount() : 0;
}

bool GridController::IsLastRow()
{
    // Counts the whole dataset, not just the rows in memory, so it may read the remaining rows. An
    // empty dataset gives -1 >= -1, true, which lets NextRowOrAppend add the first row.
    return CurrentRow() >= RecordCountOrZero() - 1;
}

void GridController::KeepCurrentRowVisible()
{
    const int current = CurrentRow();
    const int visible = layout_.FullyVisibleRows();
    if (current < 0) {
        topRow_ = 0;
        return;
    }
    // Scrolls no further than needed: with 10 visible rows and top row 0, current row 12 gives top
    // row 3, showing rows 3 to 12.
    if (current < topRow_)
        topRow_ = current;
    else if (current >= topRow_ + visible)
        topRow_ = current - visible + 1;
    topRow_ = std::clamp(topRow_, 0, std::max(0, RowsShown() - visible));
    // If no row fits fully, visible is 0 and the step above gives current + 1, one row too far;
    // this brings the current row back to the top.
    if (current < topRow_)
        topRow_ = current;
}

void GridController::KeepCurrentColumnVisible()
{
    if (currentColumn_ >= 0 && currentColumn_ < layout_.ColumnCount())
        layout_.SetLeftOffset(layout_.OffsetToShowColumn(currentColumn_));
}

// ---------------------------------------------------------------------------
// Moving

void GridController::MoveToRow(int row)
{
    TDataSet* ds = link_.DataSet();
    if (!DataSetOpen())
        return;
    if (ds->State() == TDataSetState::dsInsert) {
        // The new row is settled first, with the values pending in every
        // control (the edit box may hold typed text): posted when touched,
        // else removed, and then the rows below it move up by one.
        const int newRow = CurrentRow();
        const int rowsBefore = RowsShown();
        // Written before the row is settled, so that text still in the editor counts as part of
        // the new row.
        WriteEditorText();
        ds->CheckBrowseMode();
        // With 10 rows and an untouched new row 3, target 7 becomes 6 once the row is gone. A
        // posted row leaves the count at 10 and the target as it is.
        if (RowsShown() < rowsBefore && row > newRow)
            --row;
    }
    // Read again, because settling the new row may have moved the cursor and MoveBy is relative.
    const int current = CurrentRow();
    if (current < 0 || row == current)
        return;
    ds->MoveBy(row - current);
}

void GridController::MoveRowsBy(int distance)
{
    if (DataSetOpen())
        link_.DataSet()->MoveBy(distance);
}

void GridController::NextRowOrAppend()
{
    if (!DataSetOpen())
        return;
    TDataSet* ds = link_.DataSet();
    if (UntouchedNewRow()) {
        // Removing the new row brings the row below into its place, so no MoveBy follows. On the
        // last row it stays, and no second empty row is appended.
        if (!IsLastRow())
            CancelRow();
        return;
    }
    if (IsLastRow()) {
        if (AllowsChanges() && !options_.Has(GridOption::dgDisableInsert))
            ds->Append();
        return;
    }
    ds->MoveBy(1);
}

void GridController::PriorRowOrCancel()
{
    if (!DataSetOpen())
        return;
    if (UntouchedNewRow())
        CancelRow();
    else
        link_.DataSet()->MoveBy(-1);
}

void GridController::CancelRow()
{
    link_.DataSet()->Cancel();
}

void GridController::SetCurrentColumn(int column)
{
    if (columns_.empty())
        return;
    currentColumn_ = std::clamp(column, 0, static_cast<int>(columns_.size()) - 1);
    // Scrolled before NotifyEditor, so that the view places the editor by the final offset.
    KeepCurrentColumnVisible();
    Invalidate();
    NotifyEditor();
    if (view_)
        view_->ScrollStateChanged();
}

void GridController::GoToCell(int column)
{
    // Must come before the column changes, since WriteEditorText finds the field through
    // currentColumn_. If the field throws, neither the editor nor the column has changed.
    WriteEditorText();
    CloseEditor(false);
    SetCurrentColumn(column);
}

void GridController::TabForward()
{
    WriteEditorText();
    CloseEditor(false);
    const int last = static_cast<int>(columns_.size()) - 1;
    if (currentColumn_ < last) {
        SetCurrentColumn(currentColumn_ + 1);
        return;
    }
    const int current = CurrentRow();
    // With top row 5, 10 visible rows and 12 rows in memory this is min(15, 12) - 1 = 11.
    const int lastVisible = std::min(topRow_ + layout_.FullyVisibleRows(), RowsShown()) - 1;
    if (current >= lastVisible) {
        // From the last visible row, Tab goes on to a next or new row only when changes are
        // allowed and no row is being edited; otherwise the focus leaves the grid.
        if (link_.Editing() || !AllowsChanges()) {
            if (view_)
                view_->LeaveGrid(true);
            return;
        }
        NextRowOrAppend();
    } else {
        MoveToRow(current + 1);
    }
    SetCurrentColumn(0);
}

void GridController::TabBackward()
{
    WriteEditorText();
    CloseEditor(false);
    if (currentColumn_ > 0) {
        SetCurrentColumn(currentColumn_ - 1);
        return;
    }
    const int current = CurrentRow();
    // Measured against the top row shown, not row 0: with top row 5, going back from the first
    // cell of row 5 leaves the grid instead of scrolling.
    if (current <= topRow_) {
        if (view_)
            view_->LeaveGrid(false);
        return;
    }
    MoveToRow(current - 1);
    SetCurrentColumn(static_cast<int>(columns_.size()) - 1);
}

// Unlike the Tab moves, this never leaves the grid or appends a row: at the first or last cell of
// the data it only writes and closes the editor.
void GridController::StepCell(bool forward)
{
    WriteEditorText();
    CloseEditor(false);
    const int last = static_cast<int>(columns_.size()) - 1;
    const int current = CurrentRow();
    if (forward) {
        if (currentColumn_ < last) {
            SetCurrentColumn(currentColumn_ + 1);
        } else if (current >= 0 && current < RecordCountOrZero() - 1) {
            MoveToRow(current + 1);
            SetCurrentColumn(0);
        }
    } else {
        if (currentColumn_ > 0) {
            SetCurrentColumn(currentColumn_ - 1);
        } else if (current > 0) {
            MoveToRow(current - 1);
            SetCurrentColumn(last);
        }
    }
}

void GridController::MoveToCell(int row, int column)
{
    if (!DataSetOpen() || row < 0 || row >= RowsShown() || column < 0 ||
        column >= static_cast<int>(columns_.size()))
        return;
    UserStep([&] {
        if (row != CurrentRow()) {
            // Done while currentColumn_ still names the edited cell; after SetCurrentColumn the
            // text would go to another field.
            WriteEditorText();
            MoveToRow(row);
            SetCurrentColumn(column);
        } else if (column != currentColumn_) {
            GoToCell(column);
        }
    });
}

}  // namespace pe
