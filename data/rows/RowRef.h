// The in-memory form of one row a dataset has read: one reference-counted
// block holding all its values together (storage classes, lengths and
// bytes), shared between the row store, the record buffers and a pending
// change. Each value is kept exactly as the engine gave it (storage class
// and bytes), which is what finds the row in the file again; the fields see
// it in the form of its column.
#pragma once

#include "data/rows/CellValue.h"
#include "data/rows/RowLayout.h"

#include <cstddef>
#include <cstdint>

namespace pe {

// A reference to one row block; copying shares the block. Blocks are made
// by RowBuilder.
class RowRef {
public:
    RowRef() noexcept = default;
    RowRef(const RowRef& other) noexcept;
    RowRef(RowRef&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    RowRef& operator=(const RowRef& other) noexcept;
    RowRef& operator=(RowRef&& other) noexcept;
    ~RowRef();

    explicit operator bool() const noexcept { return block_ != nullptr; }
    // A number given when the row entered the store; kept by a rewritten row.
    std::uint32_t RowNo() const noexcept;
    // The value as the fields see it, in the form of its column
    // (ValueInForm): a text is cut at its first zero byte, and a number in a
    // column of the Bytes form is the engine's text of it.
    // NULL for no row; column is one of the layout's (asserted).
    CellView Cell(const RowLayout& layout, int column) const noexcept;
    // The value exactly as the engine gave it: storage class and bytes.
    CellView Stored(const RowLayout& layout, int column) const noexcept;
    // How many references share the block (for tests).
    std::uint32_t UseCount() const noexcept;
    // Bytes of the block itself (large values held apart not counted).
    std::size_t BlockSize(const RowLayout& layout) const noexcept;

private:
    friend class RowBuilder;
    explicit RowRef(unsigned char* block) noexcept : block_(block) {}
    void Release() noexcept;
    unsigned char* block_ = nullptr;
};

}  // namespace pe
