// Gathers one row's values and makes its block (RowRef) with a single
// allocation.
#pragma once

#include "data/rows/CellValue.h"
#include "data/rows/RowArena.h"
#include "data/rows/RowBlock.h"
#include "data/rows/RowLayout.h"
#include "data/rows/RowRef.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pe {

// Bytes handed to the setters are only referenced until Build copies them.
// A text or BLOB of kLargeValueBytes or more is held apart from the block, in
// an allocation of its own that the blocks of later versions of the row share
// instead of copying it.
class RowBuilder {
public:
    static constexpr std::size_t kLargeValueBytes = 4096;

    explicit RowBuilder(const RowLayout& layout);
    // The setters run once per value read: inline.
    void SetNull(int column) noexcept
    {
        Slot& slot = slots_[static_cast<std::size_t>(column)];
        slot.code = static_cast<unsigned>(CellView::Type::Null);
        slot.need = 0;
        slot.from = nullptr;
    }
    // A number. A column of the Bytes form also keeps its text: the
    // engine's text of it when given, else its decimal text.
    void SetInteger(int column, std::int64_t value, std::string_view text = {});
    void SetReal(int column, double value, std::string_view text = {});
    void SetText(int column, const char* data, std::size_t size) noexcept
    {
        SetBytes(column, rowblock::kTextCode, data, size);
    }
    void SetBlob(int column, const char* data, std::size_t size) noexcept
    {
        SetBytes(column, rowblock::kBlobCode, data, size);
    }
    // Stores a value of its own storage class.
    void SetCell(int column, const CellView& value);
    // Takes a column's value over from another block of the same layout,
    // sharing a large value rather than copying it.
    void SetFromRow(int column, const RowRef& row) noexcept;
    // The block comes from the arena when one is given and has room.
    RowRef Build(std::uint32_t rowNo, RowArena* arena = nullptr) const;

private:
    struct Slot {
        unsigned code = 0;           // storage class, and whether held apart or a number with its text
        std::size_t need = 0;        // bytes the value takes in the block
        const char* data = nullptr;  // text or BLOB bytes; the engine's text of a number
        std::size_t size = 0;
        unsigned char number[8] = {};         // INTEGER or REAL
        const unsigned char* from = nullptr;  // SetFromRow: the value's part of its block
        std::string made;                     // the text made for a number
        void* apart = nullptr;                // a value held apart, made by Build
    };
    void SetNumber(int column, const CellView& value, std::string_view text);
    void SetBytes(int column, unsigned code, const char* data, std::size_t size) noexcept
    {
        Slot& slot = slots_[static_cast<std::size_t>(column)];
        slot.from = nullptr;
        slot.data = data;
        slot.size = size;
        if (size >= kLargeValueBytes) {
            slot.code = code | rowblock::kExtra;
            slot.need = sizeof(void*);
        } else {
            slot.code = code;
            slot.need = rowblock::LengthBytes(size) + size;
        }
    }
    const RowLayout& layout_;
    mutable std::vector<Slot> slots_;
};

}  // namespace pe
