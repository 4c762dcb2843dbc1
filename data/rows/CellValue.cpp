/*
 * Copies cell values out of borrowed views, compares them and converts them to the form a column
 * kind asks for. Both conversions go through ValueInForm; ConvertToForm first has TextOfCell write
 * a number out when bytes are wanted, then copies the result into a cell that owns its bytes.
 */
#include "data/rows/CellValue.h"

#include <utility>

namespace pe {

OwnedCell OwnedCell::FromView(const CellView& view)
{
    OwnedCell cell;
    cell.type = view.type;
    cell.integer = view.integer;
    cell.real = view.real;
    // Copied by length, so zero bytes inside a value survive.
    cell.bytes.assign(view.bytes.data(), view.bytes.size());
    return cell;
}

OwnedCell OwnedCell::Integer(std::int64_t value)
{
    OwnedCell cell;
    cell.type = CellView::Type::Integer;
    cell.integer = value;
    return cell;
}

OwnedCell OwnedCell::Real(double value)
{
    OwnedCell cell;
    cell.type = CellView::Type::Real;
    cell.real = value;
    return cell;
}

OwnedCell OwnedCell::Text(std::string value)
{
    OwnedCell cell;
    cell.type = CellView::Type::Text;
    cell.bytes = std::move(value);
    return cell;
}

OwnedCell OwnedCell::Blob(std::string value)
{
    OwnedCell cell;
    cell.type = CellView::Type::Blob;
    cell.bytes = std::move(value);
    return cell;
}

bool ValuesDiffer(const CellView& a, const CellView& b) noexcept
{
    // Bytes are compared whatever the two types are, so a Text and a Blob with equal bytes do not
    // differ. Integer 1 and Real 1.0 do, by type.
    if (a.HasBytes() && b.HasBytes())
        return a.bytes != b.bytes;
    if (a.type != b.type)
        return true;
    switch (a.type) {
    case CellView::Type::Integer:
        return a.integer != b.integer;
    case CellView::Type::Real:
        return a.real != b.real;
    default:
        // Two nulls count as equal.
        return false;
    }
}

OwnedCell ConvertToForm(const CellView& value, ColumnKind kind)
{
    const ValueForm form = FormOfKind(kind);
    // Held in a local so that it outlives any view into it until FromView has copied. Integer 42
    // becomes "42", null an empty text.
    const std::string numberText =
        form == ValueForm::Bytes && !value.HasBytes() ? TextOfCell(value) : std::string();
    OwnedCell cell = OwnedCell::FromView(ValueInForm(value, form, kind, numberText));
    // The column's kind, not the source value, decides between Blob and Text.
    if (cell.View().HasBytes())
        cell.type = IsBinaryKind(kind) ? CellView::Type::Blob : CellView::Type::Text;
    return cell;
}

std::int64_t IntegerOfCell(const CellView& value, ColumnKind kind) noexcept
{
    // The bytes of the column's value are text in a kind read as text, raw
    // bytes in any other.
    CellView held = value;
    if (held.HasBytes())
        held.type = IsReadAsTextKind(kind) ? CellView::Type::Text : CellView::Type::Blob;
    return ValueInForm(held, ValueForm::Integer, kind, {}).integer;
}

std::string TextOfCell(const CellView& value)
{
    switch (value.type) {
    case CellView::Type::Null:
        return std::string();
    case CellView::Type::Integer:
        return std::to_string(value.integer);
    case CellView::Type::Real:
        return TextOfReal(value.real);
    case CellView::Type::Text:
    case CellView::Type::Blob:
        return std::string(value.bytes);
    }
    return std::string();
}

}  // namespace pe
