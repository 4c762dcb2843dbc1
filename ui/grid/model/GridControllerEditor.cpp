// The grid controller's cell editor: opening it on the current cell,
// closing it, and writing its text into the field.
#include "ui/grid/model/GridController.h"

#include "data/dataset/TField.h"

#include <utility>

namespace pe {

// Keeps the cell editor's state in editor_ in step with the field and the view. Opening and
// closing both change that state first, then tell the listeners, then have the view update its
// widget. The moves call WriteEditorText before CloseEditor(false), so that a text the field
// refuses raises its error while the editor is still open.
bool GridController::OpenEditor(EditorOpenMode mode)
{
    if (editor_.IsOpen())
        return true;
    if (!CellAllowsChanges())
        return false;
    editor_.Open(mode, ColumnField(currentColumn_)->Text(), false);
    EditorOpenedEvent();
    NotifyEditor();
    return true;
}

void GridController::OpenEditorWithText(std::string text, bool changed)
{
    editor_.Open(EditorOpenMode::CaretAtEnd, std::move(text), changed);
    EditorOpenedEvent();
    NotifyEditor();
}

void GridController::EditorOpenedEvent()
{
    GridEvent opened;
    opened.kind = GridEventKind::EditorOpened;
    opened.to = {CurrentRow(), currentColumn_};
    Emit(opened);
}

void GridController::CloseEditor(bool write)
{
    if (!editor_.IsOpen())
        return;
    if (write)
        WriteEditorText();
    CloseEditorState();
    NotifyEditor();
}

void GridController::CloseEditorState()
{
    editor_.Close();
    Emit(RowsEvent(GridEventKind::EditorClosed, -1));
}

void GridController::EditorTextChanged(const std::string& text)
{
    editor_.TextChanged(text);
}

bool GridController::EditorBeginChange()
{
    // The permission is asked first, so a read-only cell does not put the row into editing.
    return CellAllowsChanges() && link_.BeginChange();
}

bool GridController::EditorAcceptsText(const std::string& text) const
{
    return GridCellEditor::AcceptsText(ColumnField(currentColumn_), text);
}

void GridController::WriteEditorText()
{
    if (!editor_.IsOpen() || !editor_.Changed())
        return;
    TField* field = ColumnField(currentColumn_);
    if (!field || !link_.Editing())
        return;
    field->SetText(editor_.Text());
    // Reached only when SetText did not throw: a refused text stays marked as changed, and the
    // next move tries it again.
    editor_.SetChanged(false);
}

}  // namespace pe
