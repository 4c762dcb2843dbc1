// The grid controller's keys: the action the key table gives a key, run as
// one user step.
#include "ui/grid/model/GridController.h"

#include "ui/widgets/Utf8.h"

#include "data/dataset/TDataSet.h"
#include "data/dataset/TField.h"

namespace pe {

// Turns a key event into an action and runs it as one user step that is undone when it fails. The
// choice depends on the options and on whether the editor is open. KeyDown counts a key as used
// unless it is passed on, and ExecuteAction takes that back where the open editor has to act on
// the key itself. The row and column moves come from the navigation methods.
GridAction GridController::ActionFor(const GridKeyEvent& event) const
{
    if (event.alt)
        return GridAction::PassToEditor;
    if (event.key == GridKey::Tab && !options_.Has(GridOption::dgTabs))
        return GridAction::PassToEditor;
    return KeyTableAction(event, editor_.IsOpen());
}

GridKeyResult GridController::KeyDown(const GridKeyEvent& event, const EditorCaret& caret)
{
    GridKeyResult result;
    const GridAction action = ActionFor(event);
    result.handled = action != GridAction::PassToEditor;
    UserStep([&] { ExecuteAction(action, event, caret, result); });
    return result;
}

void GridController::ExecuteAction(GridAction action, const GridKeyEvent& event, const EditorCaret& caret,
                                   GridKeyResult& result)
{
    TDataSet* ds = link_.DataSet();
    const int lastColumn = static_cast<int>(columns_.size()) - 1;
    switch (action) {
    case GridAction::None:
    case GridAction::PassToEditor:
        return;
    case GridAction::PriorRow:
        PriorRowOrCancel();
        return;
    case GridAction::NextRow:
        NextRowOrAppend();
        return;
    case GridAction::PageUp:
        // The distance counts from the current row, not the top one: with 10 fully visible rows,
        // row 25 leads to row 15.
        MoveRowsBy(-layout_.FullyVisibleRows());
        return;
    case GridAction::PageDown:
        MoveRowsBy(layout_.FullyVisibleRows());
        return;
    case GridAction::FirstRow:
        if (DataSetOpen())
            ds->First();
        return;
    case GridAction::LastRow:
        if (DataSetOpen())
            ds->Last();
        return;
    case GridAction::FirstColumn:
        SetCurrentColumn(0);
        return;
    case GridAction::LastColumn:
        SetCurrentColumn(lastColumn);
        return;
    case GridAction::PriorColumn:
        if (currentColumn_ > 0)
            SetCurrentColumn(currentColumn_ - 1);
        return;
    case GridAction::NextColumn:
        if (currentColumn_ < lastColumn)
            SetCurrentColumn(currentColumn_ + 1);
        return;
    case GridAction::PriorCellAtCaretStart: {
        // A fully selected text counts as at its start, a partial selection does not. With no
        // selection, position 0 in column 2 moves to column 1; position 3, or column 0, leaves the
        // key to the editor.
        const bool atStart = caret.allSelected || (!caret.hasSelection && caret.position == 0);
        if (atStart && currentColumn_ > 0)
            GoToCell(currentColumn_ - 1);
        else
            result.handled = false;
        return;
    }
    case GridAction::NextCellAtCaretEnd: {
        // The mirror case: caret 5 of 5 in column 1 moves to column 2, while in the last column
        // the editor gets the key.
        const bool atEnd = caret.allSelected || (!caret.hasSelection && caret.position >= caret.length);
        if (atEnd && currentColumn_ < lastColumn)
            GoToCell(currentColumn_ + 1);
        else
            result.handled = false;
        return;
    }
    case GridAction::TabForward:
        TabForward();
        return;
    case GridAction::TabBackward:
        TabBackward();
        return;
    case GridAction::OpenEditor:
        OpenEditor(EditorOpenMode::CaretAtEnd);
        return;
    case GridAction::CloseEditorNextCell:
        StepCell(true);
        return;
    case GridAction::CloseEditorPriorCell:
        StepCell(false);
        return;
    case GridAction::DeselectEditorText:
        result.caretToEnd = caret.allSelected;
        return;
    case GridAction::TypeCharacter:
        // The result stays handled, so a refused character does not reach the open editor either.
        if (!GridCellEditor::AcceptsCharacter(ColumnField(currentColumn_), event.character))
            return;  // dropped
        if (editor_.IsOpen()) {
            result.handled = false;  // the editor inserts it
            return;
        }
        // The row must be in editing before the editor opens, since WriteEditorText writes only
        // then. The typed character replaces the old text, and is marked as changed so that
        // leaving the cell stores it.
        if (EditorBeginChange())
            OpenEditorWithText(Utf8Of(event.character), true);
        return;
    case GridAction::OpenEditorCleared:
        // Opens with an empty text marked as changed: leaving the cell without typing writes the
        // empty text into the field.
        if (GridCellEditor::AcceptsCharacters(ColumnField(currentColumn_)) && EditorBeginChange())
            OpenEditorWithText(std::string(), true);
        return;
    case GridAction::CancelRow:
        if (link_.Editing())
            CancelRow();
        return;
    case GridAction::CloseEditorDiscard:
        // Drops the editor's text only; the row stays in its editing state, and CancelRow is the
        // action that gives that up.
        CloseEditor(false);
        return;
    case GridAction::InsertRow:
        if (AllowsChanges() && !options_.Has(GridOption::dgDisableInsert))
            ds->Insert();
        return;
    case GridAction::DeleteRow:
        DeleteCurrentRow();
        return;
    case GridAction::CopyCell: {
        const TField* field = ColumnField(currentColumn_);
        if (field && view_)
            view_->CopyToClipboard(field->Text());
        return;
    }
    }
}

void GridController::DeleteCurrentRow()
{
    TDataSet* ds = link_.DataSet();
    if (!AllowsChanges() || options_.Has(GridOption::dgDisableDelete) || ds->IsEmpty())
        return;
    if (options_.Has(GridOption::dgConfirmDelete)) {
        const int row = CurrentRow();
        // The row number alone is not enough: if a new row 4 is posted while the box is open, row
        // 4 is still current but the state differs, and nothing is deleted.
        const TDataSetState state = ds->State();
        bool ok = false;
        // Counted back down on both ways out, so a box that throws does not leave the grid
        // believing it is still open.
        ++confirming_;
        try {
            // Without a view nobody can confirm, so ok stays false and nothing is deleted.
            ok = view_ && view_->ConfirmDelete();
        } catch (...) {
            --confirming_;
            throw;
        }
        --confirming_;
        // The box ran the toolkit's events; whatever happened meanwhile, only
        // the row the user confirmed is ever deleted (a new row: cancelled).
        if (!ok || !DataSetOpen() || CurrentRow() != row || ds->State() != state)
            return;
    }
    ds->Delete();
}

}  // namespace pe
