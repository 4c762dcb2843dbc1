#include "ui/grid/model/EditorCharacters.h"

#include "data/dataset/TField.h"
#include "ui/grid/model/GridCellEditor.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace pe {
namespace {

// What the grid's editor takes, asked of the program's two field classes:
// PLID's editor takes digits and signs, a memo's editor takes no typed
// character (the placeholder is shown), but pasted text replaces it.
TEST(EditorCharactersTest, PlidTakesDigitsAndSignsAndAMemoTakesNothingTyped)
{
    TLargeintField plid(nullptr);
    TMemoField memo(nullptr);
    EXPECT_TRUE(GridCellEditor::AcceptsCharacters(&plid));
    EXPECT_FALSE(GridCellEditor::AcceptsCharacters(&memo));
    for (char32_t c : std::u32string_view(U"0123456789+-"))
        EXPECT_TRUE(GridCellEditor::AcceptsCharacter(&plid, c)) << static_cast<char>(c);
    for (char32_t c : {U'a', U'Z', U' ', U'.', U',', U'x', U'\u00e4', U'\n', U'\u0663'})
        EXPECT_FALSE(GridCellEditor::AcceptsCharacter(&plid, c)) << static_cast<unsigned>(c);
    for (char32_t c : {U'a', U'0', U'+', U' ', U'\u00e4'})
        EXPECT_FALSE(GridCellEditor::AcceptsCharacter(&memo, c)) << static_cast<unsigned>(c);
    EXPECT_FALSE(GridCellEditor::AcceptsCharacter(nullptr, U'1'));
}

TEST(EditorCharactersTest, TextIsTakenWhenEveryCharacterIs)
{
    TLargeintField plid(nullptr);
    TMemoField memo(nullptr);
    EXPECT_TRUE(GridCellEditor::AcceptsText(&plid, "-42"));
    EXPECT_FALSE(GridCellEditor::AcceptsText(&plid, "42 "));
    EXPECT_FALSE(GridCellEditor::AcceptsText(&plid, "4\xc3\xa4"));
    EXPECT_TRUE(GridCellEditor::AcceptsText(&memo, "any text, \xc3\xa4"));
    EXPECT_FALSE(GridCellEditor::AcceptsText(nullptr, "1"));
}

// Every field type has one row at most, and a type without a row (a text
// field) takes any character.
TEST(EditorCharactersTest, OneRowPerFieldType)
{
    for (const FieldEditorRow& row : kFieldEditorRows) {
        int rows = 0;
        for (const FieldEditorRow& other : kFieldEditorRows)
            rows += other.type == row.type ? 1 : 0;
        EXPECT_EQ(rows, 1) << static_cast<int>(row.type);
    }
    EXPECT_TRUE(EditorTakesTyping(TFieldType::ftString));
    EXPECT_TRUE(EditorTakesCharacter(TFieldType::ftString, U'\u00e4'));
}

}  // namespace
}  // namespace pe
