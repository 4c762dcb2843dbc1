/*
 * Collects one value per column in slots, then lays them out as a single row block. The setters
 * work out the bytes a value will take and mostly just point at the caller's data, so that data,
 * and the block behind a row given to SetFromRow, must live until Build. Build adds up the needs,
 * makes the large values, allocates the block and fills it in column order. Slots keep their
 * values afterwards: a column not set again repeats its last one.
 */
#include "data/rows/RowBuilder.h"

#include "data/rows/RowBlock.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace pe {

using namespace rowblock;

RowBuilder::RowBuilder(const RowLayout& layout)
    : layout_(layout), slots_(static_cast<std::size_t>(layout.ColumnCount()))
{
}

void RowBuilder::SetNumber(int column, const CellView& value, std::string_view text)
{
    Slot& slot = slots_[static_cast<std::size_t>(column)];
    slot.code = static_cast<unsigned>(value.type);
    // Clears what an earlier SetFromRow left, or Build would copy that part instead of this
    // number.
    slot.from = nullptr;
    if (value.type == CellView::Type::Integer)
        std::memcpy(slot.number, &value.integer, 8);
    else
        std::memcpy(slot.number, &value.real, 8);
    slot.need = 8;
    if (layout_.Form(column) != ValueForm::Bytes)
        return;
    // A null data pointer means no text was given; an empty text with a pointer is kept as it is.
    // The made text lives in the slot because Build reads it later.
    if (!text.data()) {
        slot.made = TextOfCell(value);
        text = slot.made;
    }
    slot.code |= kExtra;
    slot.data = text.data();
    slot.size = text.size();
    // The integer 1234 with its text "1234" needs 8 + 1 + 4 = 13 bytes.
    slot.need += LengthBytes(text.size()) + text.size();
}

void RowBuilder::SetInteger(int column, std::int64_t value, std::string_view text)
{
    CellView number;
    number.type = CellView::Type::Integer;
    number.integer = value;
    SetNumber(column, number, text);
}

void RowBuilder::SetReal(int column, double value, std::string_view text)
{
    CellView number;
    number.type = CellView::Type::Real;
    number.real = value;
    SetNumber(column, number, text);
}

void RowBuilder::SetCell(int column, const CellView& value)
{
    switch (value.type) {
    case CellView::Type::Null:
        SetNull(column);
        break;
    case CellView::Type::Integer:
    case CellView::Type::Real:
        SetNumber(column, value, {});
        break;
    case CellView::Type::Text:
        SetText(column, value.bytes.data(), value.bytes.size());
        break;
    case CellView::Type::Blob:
        SetBlob(column, value.bytes.data(), value.bytes.size());
        break;
    }
}

void RowBuilder::SetFromRow(int column, const RowRef& row) noexcept
{
    if (!row.block_) {
        SetNull(column);
        return;
    }
    Slot& slot = slots_[static_cast<std::size_t>(column)];
    const Slice from = SliceOf(row.block_, static_cast<std::size_t>(column));
    // The code keeps its kExtra bit, as Build copies the part raw, with any number text or large
    // value pointer in it.
    slot.code = from.code;
    slot.from = from.begin;
    slot.need = static_cast<std::size_t>(from.end - from.begin);
}

RowRef RowBuilder::Build(std::uint32_t rowNo, RowArena* arena) const
{
    const std::size_t count = slots_.size();
    if (count > std::numeric_limits<std::uint16_t>::max())
        throw std::bad_alloc();
    std::size_t dataSize = 0;
    bool large = false;
    for (const Slot& slot : slots_) {
        dataSize += slot.need;
        // Large values taken over from another row count too: FreeBlock looks for pointers to
        // release only when the block's flag is set.
        large = large || IsApart(slot.code);
    }
    const std::size_t classBytes = ClassBytes(count);
    // An INTEGER without text and the text "abc" give 11 + 1 + (8 + 4) = 24 bytes.
    const std::size_t size = kClassesOffset + classBytes + dataSize;

    // The values held apart are made first, so that a failure leaves
    // nothing behind.
    auto releaseMade = [&]() noexcept {
        for (Slot& slot : slots_) {
            if (slot.apart)
                ReleaseLargeValue(static_cast<LargeValue*>(slot.apart));
            slot.apart = nullptr;
        }
    };
    if (large) {
        try {
            for (Slot& slot : slots_)
                if (!slot.from && IsApart(slot.code))
                    slot.apart = NewLargeValue(slot.data, slot.size);
        } catch (...) {
            releaseMade();
            throw;
        }
    }

    unsigned char* block = arena ? arena->Allocate(size) : nullptr;
    // Null from the arena falls back to the heap; the flag records which it was, since FreeBlock
    // may free only heap blocks.
    const bool inArena = block != nullptr;
    if (!block)
        block = static_cast<unsigned char*>(std::malloc(size));
    if (!block) {
        releaseMade();
        throw std::bad_alloc();
    }
    Store32(block + kRefsOffset, 1);
    Store32(block + kRowNoOffset, rowNo);
    block[kFlagsOffset] = static_cast<unsigned char>((inArena ? kArenaFlag : 0) | (large ? kLargeFlag : 0));
    const auto columns = static_cast<std::uint16_t>(count);
    std::memcpy(block + kCountOffset, &columns, sizeof columns);
    unsigned char* classes = block + kClassesOffset;
    // The even column takes the low half, as ClassCode reads it; three columns fill two bytes, the
    // last high half being 0.
    for (std::size_t c = 0; c < count; c += 2) {
        const unsigned high = c + 1 < count ? slots_[c + 1].code << 4 : 0;
        classes[c / 2] = static_cast<unsigned char>(slots_[c].code | high);
    }
    unsigned char* at = classes + classBytes;
    for (Slot& slot : slots_) {
        if (slot.from) {
            std::memcpy(at, slot.from, slot.need);
            // The copied pointer is one more owner. It is counted only here, after the last step
            // that can throw, so a failure has no counts to undo.
            if (IsApart(slot.code)) {
                LargeValue* value;
                std::memcpy(&value, at, sizeof value);
                ++value->references;
            }
            at += slot.need;
            continue;
        }
        switch (slot.code & kClassMask) {
        case kIntegerCode:
        case kRealCode:
            std::memcpy(at, slot.number, 8);
            at += 8;
            if (slot.code & kExtra) {
                at = PutLength(at, slot.size);
                if (slot.size)
                    std::memcpy(at, slot.data, slot.size);
                at += slot.size;
            }
            break;
        case kTextCode:
        case kBlobCode:
            if (slot.code & kExtra) {
                std::memcpy(at, &slot.apart, sizeof slot.apart);
                at += sizeof slot.apart;
                slot.apart = nullptr;  // owned by the block now
            } else {
                at = PutLength(at, slot.size);
                // An empty value may come with a null pointer, which memcpy must not be given.
                if (slot.size)
                    std::memcpy(at, slot.data, slot.size);
                at += slot.size;
            }
            break;
        default:
            break;
        }
    }
    return RowRef(block);
}

}  // namespace pe
