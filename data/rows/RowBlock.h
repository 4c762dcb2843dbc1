// The layout of a row block, shared by the code that makes blocks
// (RowBuilder), reads them (RowRef) and checks the pool they live in
// (RowArena). Everything here is inline: these run once per value read.
#pragma once

#include "data/rows/CellValue.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace pe::rowblock {

// Block layout, all fields unaligned and read with memcpy:
//   uint32 references | uint32 row number | uint8 flags (large values held
//   apart; block in an arena) | uint16 columns | one half byte per column:
//   storage class, and kExtra | the values in column order: NULL takes none;
//   an INTEGER or REAL its 8 bytes, with kExtra (a column of the Bytes form)
//   followed by the length and bytes of the engine's text of it; a TEXT or
//   BLOB its length and bytes, or with kExtra (held apart) a pointer to it.
// A length takes 7 bits a byte, lowest first, the top bit set on every byte
// but the last: one byte up to 127, two up to 16383. A column's place is
// found by walking over the ones before it.

constexpr std::size_t kRefsOffset = 0;
constexpr std::size_t kRowNoOffset = 4;
constexpr std::size_t kFlagsOffset = 8;
constexpr std::size_t kCountOffset = 9;
constexpr std::size_t kClassesOffset = 11;
constexpr unsigned char kLargeFlag = 0x40;  // some value is held apart
constexpr unsigned char kArenaFlag = 0x80;  // the block lives in a RowArena
constexpr unsigned kClassMask = 0x07;
constexpr unsigned kExtra = 0x08;  // a TEXT or BLOB held apart; a number with its text

constexpr unsigned kIntegerCode = static_cast<unsigned>(CellView::Type::Integer);
constexpr unsigned kRealCode = static_cast<unsigned>(CellView::Type::Real);
constexpr unsigned kTextCode = static_cast<unsigned>(CellView::Type::Text);
constexpr unsigned kBlobCode = static_cast<unsigned>(CellView::Type::Blob);

inline bool IsApart(unsigned code) noexcept
{
    return (code & kExtra) && (code & kClassMask) >= kTextCode;
}

// A text or BLOB held apart from the blocks that share it.
struct LargeValue {
    std::size_t references;
    std::size_t size;
    std::size_t textEnd;  // the first zero byte, or size
    char* Data() noexcept { return reinterpret_cast<char*>(this + 1); }
};

inline LargeValue* NewLargeValue(const char* data, std::size_t size)
{
    auto* value = static_cast<LargeValue*>(std::malloc(sizeof(LargeValue) + size));
    if (!value)
        throw std::bad_alloc();
    value->references = 1;
    value->size = size;
    if (size)
        std::memcpy(value->Data(), data, size);
    const void* zero = size ? std::memchr(value->Data(), 0, size) : nullptr;
    value->textEnd = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - value->Data()) : size;
    return value;
}

inline void ReleaseLargeValue(LargeValue* value) noexcept
{
    if (--value->references == 0)
        std::free(value);
}

inline std::uint32_t Load32(const unsigned char* p) noexcept
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store32(unsigned char* p, std::uint32_t v) noexcept
{
    std::memcpy(p, &v, sizeof v);
}

inline std::size_t LengthBytes(std::size_t length) noexcept
{
    std::size_t bytes = 1;
    for (; length >= 0x80; length >>= 7)
        ++bytes;
    return bytes;
}

inline unsigned char* PutLength(unsigned char* p, std::size_t length) noexcept
{
    for (; length >= 0x80; length >>= 7)
        *p++ = static_cast<unsigned char>(length | 0x80);
    *p++ = static_cast<unsigned char>(length);
    return p;
}

inline const unsigned char* GetLength(const unsigned char* p, std::size_t& length) noexcept
{
    length = 0;
    for (unsigned shift = 0;; shift += 7) {
        const unsigned char byte = *p++;
        length |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return p;
    }
}

inline std::size_t ColumnsOf(const unsigned char* block) noexcept
{
    std::uint16_t count;
    std::memcpy(&count, block + kCountOffset, sizeof count);
    return count;
}

inline std::size_t ClassBytes(std::size_t columns) noexcept
{
    return (columns + 1) / 2;
}

inline unsigned ClassCode(const unsigned char* block, std::size_t column) noexcept
{
    const unsigned char byte = block[kClassesOffset + column / 2];
    return column % 2 ? byte >> 4 : byte & 0x0F;
}

inline const unsigned char* ValuesOf(const unsigned char* block) noexcept
{
    return block + kClassesOffset + ClassBytes(ColumnsOf(block));
}

// One column's place in a block.
struct Slice {
    unsigned code = 0;                     // storage class and kExtra
    const unsigned char* begin = nullptr;  // the column's part of the block
    const unsigned char* end = nullptr;
    const unsigned char* data = nullptr;  // a number's 8 bytes; a TEXT's or BLOB's bytes, or its pointer
    std::size_t size = 0;                 // bytes of a TEXT or BLOB in the block
    const char* text = nullptr;           // the engine's text of a number
    std::size_t textSize = 0;
};

// The column of the given code whose part begins at p.
inline Slice ReadSlice(unsigned code, const unsigned char* p) noexcept
{
    Slice slice;
    slice.code = code;
    slice.begin = p;
    slice.data = p;
    switch (code & kClassMask) {
    case kIntegerCode:
    case kRealCode:
        p += 8;
        if (code & kExtra) {
            p = GetLength(p, slice.textSize);
            slice.text = reinterpret_cast<const char*>(p);
            p += slice.textSize;
        }
        break;
    case kTextCode:
    case kBlobCode:
        if (code & kExtra) {
            p += sizeof(LargeValue*);
        } else {
            p = GetLength(p, slice.size);
            slice.data = p;
            p += slice.size;
        }
        break;
    default:
        break;
    }
    slice.end = p;
    return slice;
}

inline Slice SliceOf(const unsigned char* block, std::size_t column) noexcept
{
    const unsigned char* p = ValuesOf(block);
    for (std::size_t c = 0; c < column; ++c)
        p = ReadSlice(ClassCode(block, c), p).end;
    return ReadSlice(ClassCode(block, column), p);
}

inline LargeValue* LargeOf(const Slice& slice) noexcept
{
    LargeValue* value;
    std::memcpy(&value, slice.data, sizeof value);
    return value;
}

inline CellView::Type TypeOfCode(unsigned code) noexcept
{
    return static_cast<CellView::Type>(code & kClassMask);
}

// The value of a slice as stored, and for a text the part before its first
// zero byte.
inline CellView StoredOf(const Slice& slice, bool cutText) noexcept
{
    CellView cell;
    cell.type = TypeOfCode(slice.code);
    switch (cell.type) {
    case CellView::Type::Null:
        break;
    case CellView::Type::Integer:
        std::memcpy(&cell.integer, slice.data, sizeof cell.integer);
        break;
    case CellView::Type::Real:
        std::memcpy(&cell.real, slice.data, sizeof cell.real);
        break;
    case CellView::Type::Text:
    case CellView::Type::Blob:
        if (slice.code & kExtra) {
            LargeValue* value = LargeOf(slice);
            const bool cut = cutText && cell.type == CellView::Type::Text;
            cell.bytes = std::string_view(value->Data(), cut ? value->textEnd : value->size);
        } else {
            const auto* data = reinterpret_cast<const char*>(slice.data);
            std::size_t size = slice.size;
            if (cutText && cell.type == CellView::Type::Text && size) {
                const void* zero = std::memchr(data, 0, size);
                if (zero)
                    size = static_cast<std::size_t>(static_cast<const char*>(zero) - data);
            }
            cell.bytes = std::string_view(data, size);
        }
        break;
    }
    return cell;
}

// Bytes of the whole block.
inline std::size_t BlockBytes(const unsigned char* block) noexcept
{
    const std::size_t count = ColumnsOf(block);
    const unsigned char* p = ValuesOf(block);
    for (std::size_t c = 0; c < count; ++c)
        p = ReadSlice(ClassCode(block, c), p).end;
    return static_cast<std::size_t>(p - block);
}

}  // namespace pe::rowblock
