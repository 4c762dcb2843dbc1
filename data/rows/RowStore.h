// The rows an open dataset has read, in order: each a block (RowRef) made by
// RowBuilder, most of them in the store's arena.
#pragma once

#include "data/rows/CellValue.h"
#include "data/rows/RowArena.h"
#include "data/rows/RowBuilder.h"
#include "data/rows/RowLayout.h"
#include "data/rows/RowRef.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

namespace pe {

class RowStore {
public:
    void Reset(RowLayout layout);
    void Clear() noexcept;
    const RowLayout& Layout() const noexcept { return layout_; }
    int Size() const noexcept { return static_cast<int>(rows_.size()); }
    const RowRef& Row(int index) const noexcept { return rows_[static_cast<std::size_t>(index)]; }
    void Append(RowRef row) { rows_.push_back(std::move(row)); }
    void InsertAt(int index, RowRef row);
    void Replace(int index, RowRef row) { rows_[static_cast<std::size_t>(index)] = std::move(row); }
    void Erase(int index);
    int Find(std::uint32_t rowNo) const noexcept;  // -1 when absent
    std::uint32_t NextRowNo() noexcept { return ++lastRowNo_; }
    // For the rows read from the engine; released with the rows.
    RowArena& Arena() noexcept { return arena_; }

private:
    RowArena arena_;  // declared before the rows: destroyed after them
    RowLayout layout_;
    std::deque<RowRef> rows_;  // chunked: growing never copies the whole index
    std::uint32_t lastRowNo_ = 0;
};

}  // namespace pe
