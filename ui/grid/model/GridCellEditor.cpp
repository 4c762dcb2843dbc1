/*
 * Keeps the cell editor's text and flags, and decides what a field's editor accepts from the
 * field's data type.
 */
#include "ui/grid/model/GridCellEditor.h"

#include "ui/widgets/Utf8.h"

#include "ui/grid/model/EditorCharacters.h"

#include "data/dataset/TField.h"

#include <utility>

namespace pe {

void GridCellEditor::Open(EditorOpenMode mode, std::string text, bool changed)
{
    mode_ = mode;
    text_ = std::move(text);
    changed_ = changed;
    open_ = true;
}

void GridCellEditor::Close() noexcept
{
    open_ = false;
    changed_ = false;
    text_.clear();
}

void GridCellEditor::TextChanged(const std::string& text)
{
    // A change notice that arrives after Close must not mark the closed editor as changed.
    if (!open_)
        return;
    text_ = text;
    changed_ = true;
}

bool GridCellEditor::AcceptsCharacters(const TField* field)
{
    return field && EditorTakesTyping(field->DataType());
}

bool GridCellEditor::AcceptsCharacter(const TField* field, char32_t c)
{
    return field && EditorTakesCharacter(field->DataType(), c);
}

bool GridCellEditor::AcceptsText(const TField* field, const std::string& text)
{
    if (!field)
        return false;
    if (!AcceptsCharacters(field))
        return true;  // pasted text replaces a memo's placeholder
    // One refused character refuses the whole text: for a large integer field "-12" passes and
    // "12a" does not. Empty text passes.
    for (char32_t c : DecodeUtf8(text))
        if (!AcceptsCharacter(field, c))
            return false;
    return true;
}

}  // namespace pe
