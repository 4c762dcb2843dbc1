#include "data/rows/RowRef.h"

#include "data/rows/RowBlock.h"

#include <cassert>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace pe {

using namespace rowblock;

RowRef::RowRef(const RowRef& other) noexcept : block_(other.block_)
{
    if (block_)
        Store32(block_ + kRefsOffset, Load32(block_ + kRefsOffset) + 1);
}

RowRef& RowRef::operator=(const RowRef& other) noexcept
{
    if (block_ != other.block_) {
        RowRef copy(other);
        std::swap(block_, copy.block_);
    }
    return *this;
}

RowRef& RowRef::operator=(RowRef&& other) noexcept
{
    if (this != &other) {
        Release();
        block_ = other.block_;
        other.block_ = nullptr;
    }
    return *this;
}

RowRef::~RowRef()
{
    Release();
}

namespace {

// The last reference to a block went: its large values go with it, and the
// block itself to the heap or back to its arena. Kept apart from Release,
// whose common case (a reference shared with the store) stays short.
[[gnu::noinline]] void FreeBlock(unsigned char* block) noexcept
{
    if (block[kFlagsOffset] & kLargeFlag) {
        const std::size_t count = ColumnsOf(block);
        const unsigned char* p = ValuesOf(block);
        for (std::size_t c = 0; c < count; ++c) {
            const Slice slice = ReadSlice(ClassCode(block, c), p);
            if (IsApart(slice.code))
                ReleaseLargeValue(LargeOf(slice));
            p = slice.end;
        }
    }
    if (!(block[kFlagsOffset] & kArenaFlag))
        std::free(block);
    else
        Store32(block + kRefsOffset, 0);  // returned to its arena
}

}  // namespace

void RowRef::Release() noexcept
{
    if (!block_)
        return;
    const std::uint32_t refs = Load32(block_ + kRefsOffset) - 1;
    if (refs == 0)
        FreeBlock(block_);
    else
        Store32(block_ + kRefsOffset, refs);
    block_ = nullptr;
}

std::uint32_t RowRef::RowNo() const noexcept
{
    return block_ ? Load32(block_ + kRowNoOffset) : 0;
}

std::uint32_t RowRef::UseCount() const noexcept
{
    return block_ ? Load32(block_ + kRefsOffset) : 0;
}

CellView RowRef::Stored([[maybe_unused]] const RowLayout& layout, int column) const noexcept
{
    assert(column >= 0 && column < layout.ColumnCount());
    if (!block_)
        return CellView();
    return StoredOf(SliceOf(block_, static_cast<std::size_t>(column)), false);
}

CellView RowRef::Cell(const RowLayout& layout, int column) const noexcept
{
    assert(column >= 0 && column < layout.ColumnCount());
    if (!block_)
        return CellView();
    const Slice slice = SliceOf(block_, static_cast<std::size_t>(column));
    // A number in a column of the Bytes form keeps the engine's text of it
    // after its 8 bytes.
    const std::string_view numberText =
        slice.text ? std::string_view(slice.text, slice.textSize) : std::string_view("", 0);
    return ValueInForm(StoredOf(slice, true), layout.Form(column), layout.Kind(column), numberText);
}

std::size_t RowRef::BlockSize(const RowLayout&) const noexcept
{
    return block_ ? BlockBytes(block_) : 0;
}

}  // namespace pe
