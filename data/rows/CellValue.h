// A value as the row store, the fields and the write-back see it: its storage
// class (the engine's NULL, INTEGER, REAL, TEXT or BLOB) and its number or
// bytes; and the one rule that gives a value in the form of its column.
#pragma once

#include "data/base/ValueConvert.h"
#include "data/rows/ColumnKind.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace pe {

// A value: its storage class and its number or bytes. bytes points into a
// row block, a pending change or an OwnedCell and stays valid while that is
// alive.
struct CellView {
    enum class Type : std::uint8_t { Null, Integer, Real, Text, Blob };
    Type type = Type::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string_view bytes;

    bool IsNull() const noexcept { return type == Type::Null; }
    bool HasBytes() const noexcept { return type == Type::Text || type == Type::Blob; }
};

// A value owned by itself: a value typed by the user, a default, a key.
struct OwnedCell {
    CellView::Type type = CellView::Type::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string bytes;

    CellView View() const noexcept { return CellView{type, integer, real, bytes}; }
    static OwnedCell FromView(const CellView& view);
    static OwnedCell Integer(std::int64_t value);
    static OwnedCell Real(double value);
    static OwnedCell Text(std::string value);
    static OwnedCell Blob(std::string value);
};

// Whether two values differ in what the fields show: NULL only equals NULL,
// numbers compare by value, texts and byte strings by content.
bool ValuesDiffer(const CellView& a, const CellView& b) noexcept;

// The value in the form of a column of the given form and kind: the one rule
// for a value read from the file and for a value a field sets.
//   Integer form: INTEGER unchanged, REAL truncated toward zero, TEXT read
//   as IntegerFromText, BLOB 0; in a "Boolean" column 1 or 0.
//   Real form: INTEGER as a real, REAL unchanged, TEXT read as RealFromText,
//   BLOB 0.
//   Bytes form: TEXT and BLOB unchanged; a number becomes TEXT, numberText
//   (the engine's text of it, or its decimal text).
// NULL stays NULL. Inline: the grid reads every shown cell through it.
inline CellView ValueInForm(const CellView& value, ValueForm form, ColumnKind kind,
                            std::string_view numberText) noexcept
{
    if (value.IsNull())
        return value;
    CellView cell;
    switch (form) {
    case ValueForm::Integer:
        cell.type = CellView::Type::Integer;
        switch (value.type) {
        case CellView::Type::Integer:
            cell.integer = value.integer;
            break;
        case CellView::Type::Real:
            cell.integer = TruncateToInt64(value.real);
            break;
        case CellView::Type::Text:
            cell.integer = IntegerFromText(value.bytes);
            break;
        default:
            break;  // a BLOB reads as 0
        }
        if (kind == ColumnKind::Boolean)
            cell.integer = cell.integer != 0 ? 1 : 0;
        return cell;
    case ValueForm::Real:
        cell.type = CellView::Type::Real;
        switch (value.type) {
        case CellView::Type::Integer:
            cell.real = static_cast<double>(value.integer);
            break;
        case CellView::Type::Real:
            cell.real = value.real;
            break;
        case CellView::Type::Text:
            cell.real = RealFromText(value.bytes);
            break;
        default:
            break;  // a BLOB reads as 0
        }
        return cell;
    case ValueForm::Bytes:
        if (value.HasBytes())
            return value;
        cell.type = CellView::Type::Text;
        cell.bytes = numberText;
        return cell;
    }
    return cell;
}

// A value a field sets, in the form of its column of the given kind
// (ValueInForm), owned; bytes are raw bytes (BLOB) in a column of a binary
// kind and text (TEXT) in any other, as they are written to the file.
OwnedCell ConvertToForm(const CellView& value, ColumnKind kind);
// A value in the form of its column of the given kind, as an integer field
// reads it: numbers truncated, bytes read as IntegerFromText in a column of
// a kind read as text and 0 in any other, NULL 0.
std::int64_t IntegerOfCell(const CellView& value, ColumnKind kind) noexcept;
// The value as text: bytes unchanged, numbers in decimal, NULL empty.
std::string TextOfCell(const CellView& value);

}  // namespace pe
