/*
 * Keeps the rows in order and, when emptied, drops them before their arena, since releasing a
 * reference writes to its block.
 */
#include "data/rows/RowStore.h"

#include <utility>

namespace pe {

void RowStore::Reset(RowLayout layout)
{
    Clear();
    layout_ = std::move(layout);
    lastRowNo_ = 0;
}

void RowStore::Clear() noexcept
{
    rows_.clear();
    rows_.shrink_to_fit();
    arena_.Release();  // no reference to a row is left
}

void RowStore::InsertAt(int index, RowRef row)
{
    rows_.insert(rows_.begin() + index, std::move(row));
}

void RowStore::Erase(int index)
{
    rows_.erase(rows_.begin() + index);
}

int RowStore::Find(std::uint32_t rowNo) const noexcept
{
    // A linear scan, because InsertAt can put row numbers out of order.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].RowNo() == rowNo)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace pe
