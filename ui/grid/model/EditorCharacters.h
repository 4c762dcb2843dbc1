// What the grid's cell editor takes from the keyboard, by the data type of
// the field it edits: one row per field type that has a field class.
#pragma once

#include "data/rows/FieldType.h"

namespace pe {

// The characters an editor takes as they are typed.
enum class TypedCharacters {
    Any,      // every character
    Integer,  // decimal digits, "+" and "-"
    None,     // nothing typed: the editor shows a placeholder, never the value
};

struct FieldEditorRow {
    TFieldType type;
    TypedCharacters characters;
};

// clang-format off
inline constexpr FieldEditorRow kFieldEditorRows[] = {
    {TFieldType::ftLargeint, TypedCharacters::Integer},
    {TFieldType::ftMemo,     TypedCharacters::None},
};
// clang-format on

// The characters the editor of a field of the type takes; a type without a
// row takes any character.
constexpr TypedCharacters TypedCharactersOf(TFieldType type) noexcept
{
    for (const FieldEditorRow& row : kFieldEditorRows)
        if (row.type == type)
            return row.characters;
    return TypedCharacters::Any;
}

// Whether the editor of a field of the type takes typed characters at all.
constexpr bool EditorTakesTyping(TFieldType type) noexcept
{
    return TypedCharactersOf(type) != TypedCharacters::None;
}

// Whether the editor of a field of the type takes the typed character c.
bool EditorTakesCharacter(TFieldType type, char32_t c) noexcept;

}  // namespace pe
