/*
 * Keeps an optional new value per column beside the row as read, and answers from the two what the
 * row holds now, what must be written and what the stored row becomes. The factories size the
 * changes to the layout, and Set and Result need a row made by one of them. The layout is held by
 * pointer, so it must outlive the pending row.
 */
#include "data/rows/PendingRow.h"

#include <cassert>

namespace pe {

PendingRow PendingRow::ForUpdate(const RowLayout& layout, RowRef original)
{
    PendingRow row;
    row.operation_ = Operation::Update;
    row.layout_ = &layout;
    row.original_ = std::move(original);
    row.changes_.resize(static_cast<std::size_t>(layout.ColumnCount()));
    return row;
}

PendingRow PendingRow::ForInsert(const RowLayout& layout)
{
    PendingRow row;
    row.operation_ = Operation::Insert;
    row.layout_ = &layout;
    row.changes_.resize(static_cast<std::size_t>(layout.ColumnCount()));
    return row;
}

PendingRow PendingRow::ForDelete(const RowLayout& layout, RowRef original)
{
    PendingRow row = ForUpdate(layout, std::move(original));
    row.operation_ = Operation::Delete;
    return row;
}

CellView PendingRow::Stored(int column) const noexcept
{
    if (!layout_)
        return CellView();
    assert(column >= 0 && column < ColumnCount());
    return original_.Stored(*layout_, column);
}

CellView PendingRow::Value(int column) const noexcept
{
    if (!layout_)
        return CellView();
    assert(column >= 0 && column < ColumnCount());
    const auto& change = changes_[static_cast<std::size_t>(column)];
    return change ? change->View() : original_.Cell(*layout_, column);
}

void PendingRow::Set(int column, OwnedCell value)
{
    // An index outside the layout's columns throws here; a later Set of the same column replaces
    // the earlier value.
    changes_.at(static_cast<std::size_t>(column)) = std::move(value);
}

bool PendingRow::Rewritten(int column) const noexcept
{
    return column >= 0 && column < ColumnCount() && changes_[static_cast<std::size_t>(column)].has_value();
}

bool PendingRow::Changed(int column) const noexcept
{
    if (!Rewritten(column))
        return false;
    const CellView value = changes_[static_cast<std::size_t>(column)]->View();
    if (operation_ == Operation::Insert)
        return !value.IsNull();
    // Compared with the value in its column's form, not as stored: a text "12" read in an integer
    // column equals a set 12.
    return ValuesDiffer(value, original_.Cell(*layout_, column));
}

RowRef PendingRow::Result(std::uint32_t rowNo) const
{
    RowBuilder builder(*layout_);
    for (int c = 0; c < ColumnCount(); ++c) {
        // In an edit, a column set to an equal value fails this test and is taken from the
        // original, so it keeps the storage class it was read with.
        if (Changed(c) || (operation_ == Operation::Insert && Rewritten(c)))
            builder.SetCell(c, changes_[static_cast<std::size_t>(c)]->View());
        else if (original_)
            builder.SetFromRow(c, original_);
        else
            builder.SetNull(c);
    }
    return builder.Build(rowNo);
}

}  // namespace pe
