/*
 * Stores each row as one packed, reference-counted memory block and reads columns back out of it.
 * A RowBuilder gathers a slot per column that points at the caller's bytes or at a source row, and
 * Build then sizes, allocates and fills the block, so those bytes must stay in place until Build
 * returns. Blocks come from a RowArena if one is passed and accepts them, else from malloc. Large
 * texts and BLOBs carry their own count, so that several blocks can share them. Reads walk the
 * columns to a CellView that points into the block, and RowStore drops its references before its
 * arena frees the chunks.
 */
#include "RowStore.h"

#include "ValueConvert.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace pe {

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
namespace {

constexpr std::size_t kRefsOffset = 0;
constexpr std::size_t kRowNoOffset = 4;
constexpr std::size_t kFlagsOffset = 8;
constexpr std::size_t kCountOffset = 9;
constexpr std::size_t kClassesOffset = 11;
// Lets RowRef::Release skip the walk over the columns when the block holds no pointer to a large
// value.
constexpr unsigned char kLargeFlag = 0x40;  // some value is held apart
// Tells RowRef::Release not to pass the block to free: its memory belongs to a chunk and goes only
// with the arena.
constexpr unsigned char kArenaFlag = 0x80;  // the block lives in a RowArena
constexpr unsigned kClassMask = 0x07;
// The bit just above kClassMask, so that storage class and flag together still fit the half byte a
// column has. Its meaning depends on the class, so test it together with the class, as IsApart
// does.
constexpr unsigned kExtra = 0x08;  // a TEXT or BLOB held apart; a number with its text

// These codes are written into the blocks, so each type's value must fit in the three bits of
// kClassMask.
constexpr unsigned kIntegerCode = static_cast<unsigned>(CellView::Type::Integer);
constexpr unsigned kRealCode = static_cast<unsigned>(CellView::Type::Real);
constexpr unsigned kTextCode = static_cast<unsigned>(CellView::Type::Text);
constexpr unsigned kBlobCode = static_cast<unsigned>(CellView::Type::Blob);

// Chunk sizes double from the first to the largest: 64 KiB, 128 KiB and so on up to 8 MiB. Small
// tables stay cheap and large ones need few chunks. From kHugePage up, a chunk is mapped instead
// of taken from malloc.
constexpr std::size_t kFirstChunk = 64 * 1024;
constexpr std::size_t kHugePage = 2 * 1024 * 1024;
constexpr std::size_t kLargestChunk = 8 * 1024 * 1024;

// Relies on Text and Blob having the highest type values: a number with kExtra has its text in the
// block and must not be taken for a pointer.
bool IsApart(unsigned code) noexcept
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

// Returns a value with one reference, which belongs to the caller. The search for the first zero
// byte is done once here, so that later reads of a long text need not scan it again.
LargeValue* NewLargeValue(const char* data, std::size_t size)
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

void ReleaseLargeValue(LargeValue* value) noexcept
{
    // The count is a plain number, so blocks that share a value must not be released or built on
    // two threads at once.
    if (--value->references == 0)
        std::free(value);
}

// Goes through memcpy because rows are packed end to end in an arena, so a block can begin at any
// address.
std::uint32_t Load32(const unsigned char* p) noexcept
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void Store32(unsigned char* p, std::uint32_t v) noexcept
{
    std::memcpy(p, &v, sizeof v);
}

// Must agree with PutLength, since Build reserves room by this count: 127 gives 1, 128 gives 2 and
// 16384 gives 3.
std::size_t LengthBytes(std::size_t length) noexcept
{
    std::size_t bytes = 1;
    for (; length >= 0x80; length >>= 7)
        ++bytes;
    return bytes;
}

// Writes the length and returns the place after it. For 300 the first byte is 0xAC (the low seven
// bits, 0x2C, with the top bit set) and the second is 0x02.
unsigned char* PutLength(unsigned char* p, std::size_t length) noexcept
{
    for (; length >= 0x80; length >>= 7)
        *p++ = static_cast<unsigned char>(length | 0x80);
    *p++ = static_cast<unsigned char>(length);
    return p;
}

// Reverses PutLength: 0xAC 0x02 gives 0x2C + (2 << 7) = 44 + 256 = 300. It stops only at a byte
// without the top bit, so p must stand at the start of a length.
const unsigned char* GetLength(const unsigned char* p, std::size_t& length) noexcept
{
    length = 0;
    for (unsigned shift = 0;; shift += 7) {
        const unsigned char byte = *p++;
        length |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return p;
    }
}

std::size_t ColumnsOf(const unsigned char* block) noexcept
{
    std::uint16_t count;
    std::memcpy(&count, block + kCountOffset, sizeof count);
    return count;
}

// Two columns share a byte and an odd last one takes a byte of its own: 5 columns need 3 bytes.
std::size_t ClassBytes(std::size_t columns) noexcept
{
    return (columns + 1) / 2;
}

// Even columns are in the low half and odd ones in the high half, as Build packs them: column 5 is
// the high half of byte 2.
unsigned ClassCode(const unsigned char* block, std::size_t column) noexcept
{
    const unsigned char byte = block[kClassesOffset + column / 2];
    return column % 2 ? byte >> 4 : byte & 0x0F;
}

// The start of the values depends on the column count: with 5 columns it is 11 + 3 = 14 bytes into
// the block.
const unsigned char* ValuesOf(const unsigned char* block) noexcept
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
Slice ReadSlice(unsigned code, const unsigned char* p) noexcept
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
        // Here data stays at the pointer itself and size stays 0; the real size is in the
        // LargeValue.
        if (code & kExtra) {
            p += sizeof(LargeValue*);
        } else {
            p = GetLength(p, slice.size);
            slice.data = p;
            p += slice.size;
        }
        break;
    // A NULL takes no bytes, so end equals begin and the next column starts at the same place.
    default:
        break;
    }
    slice.end = p;
    return slice;
}

// The cost grows with the column's index, because values have no stored offsets. The index must be
// below the block's column count; callers check it first.
Slice SliceOf(const unsigned char* block, std::size_t column) noexcept
{
    const unsigned char* p = ValuesOf(block);
    for (std::size_t c = 0; c < column; ++c)
        p = ReadSlice(ClassCode(block, c), p).end;
    return ReadSlice(ClassCode(block, column), p);
}

// Valid only for a slice for which IsApart holds; for others the bytes at data are not a pointer.
LargeValue* LargeOf(const Slice& slice) noexcept
{
    LargeValue* value;
    std::memcpy(&value, slice.data, sizeof value);
    return value;
}

CellView::Type TypeOfCode(unsigned code) noexcept
{
    return static_cast<CellView::Type>(code & kClassMask);
}

// The value of a slice as stored, and for a text the part before its first
// zero byte.
CellView StoredOf(const Slice& slice, bool cutText) noexcept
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

}  // namespace

// Whatever is neither Boolean, integer nor real is kept as bytes, which takes in dates, times,
// GUID, streams and Unknown.
ValueForm FormOfKind(ColumnKind kind) noexcept
{
    if (kind == ColumnKind::Boolean || IsIntegerKind(kind))
        return ValueForm::Integer;
    return IsRealKind(kind) ? ValueForm::Real : ValueForm::Bytes;
}

// Decides in ConvertToForm whether bytes become a Blob or a Text.
bool IsBinaryKind(ColumnKind kind) noexcept
{
    return kind == ColumnKind::Bytes || kind == ColumnKind::BinaryStream || kind == ColumnKind::GUID;
}

// Copies the bytes, so that the cell outlives the row its view came from.
OwnedCell OwnedCell::FromView(const CellView& view)
{
    OwnedCell cell;
    cell.type = view.type;
    cell.integer = view.integer;
    cell.real = view.real;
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
    // A Text and a Blob with the same bytes count as equal, which is why bytes are compared before
    // the types.
    if (a.HasBytes() && b.HasBytes())
        return a.bytes != b.bytes;
    // An Integer 1 and a Real 1.0 differ, as no number is converted for the comparison.
    if (a.type != b.type)
        return true;
    switch (a.type) {
    case CellView::Type::Integer:
        return a.integer != b.integer;
    case CellView::Type::Real:
        // By floating-point rules 0.0 equals -0.0, and a NaN differs even from itself.
        return a.real != b.real;
    default:
        return false;
    }
}

// Works out each column's form once, so that reads and RowBuilder need not derive it from the kind
// each time.
RowLayout::RowLayout(std::vector<ColumnKind> kinds) : kinds_(std::move(kinds))
{
    forms_.reserve(kinds_.size());
    for (ColumnKind kind : kinds_)
        forms_.push_back(FormOfKind(kind));
}

// Shares the block by raising its count. The count is not atomic, so references to one row must
// not be copied or dropped on two threads at once.
RowRef::RowRef(const RowRef& other) noexcept : block_(other.block_)
{
    if (block_)
        Store32(block_ + kRefsOffset, Load32(block_ + kRefsOffset) + 1);
}

RowRef& RowRef::operator=(const RowRef& other) noexcept
{
    if (block_ != other.block_) {
        // The copy takes its reference first, and after the swap its destructor releases the old
        // block.
        RowRef copy(other);
        std::swap(block_, copy.block_);
    }
    return *this;
}

RowRef& RowRef::operator=(RowRef&& other) noexcept
{
    // Moving a reference onto itself must do nothing, or Release would drop the block that is
    // about to be kept.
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

void RowRef::Release() noexcept
{
    if (!block_)
        return;
    const std::uint32_t refs = Load32(block_ + kRefsOffset) - 1;
    if (refs == 0) {
        // The pointers to large values lie inside the block, so they are released before its
        // memory is freed.
        if (block_[kFlagsOffset] & kLargeFlag) {
            const std::size_t count = ColumnsOf(block_);
            const unsigned char* p = ValuesOf(block_);
            for (std::size_t c = 0; c < count; ++c) {
                const Slice slice = ReadSlice(ClassCode(block_, c), p);
                if (IsApart(slice.code))
                    ReleaseLargeValue(LargeOf(slice));
                p = slice.end;
            }
        }
        // An arena block keeps its memory until the arena is released; only its count goes to 0.
        if (!(block_[kFlagsOffset] & kArenaFlag))
            std::free(block_);
        else
            Store32(block_ + kRefsOffset, 0);
    } else {
        Store32(block_ + kRefsOffset, refs);
    }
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

// Gives the value in its stored type, with any zero bytes in a text kept. An empty reference or a
// column out of range gives a default CellView.
CellView RowRef::Stored(const RowLayout& layout, int column) const noexcept
{
    if (!block_ || column < 0 || column >= layout.ColumnCount())
        return CellView();
    return StoredOf(SliceOf(block_, static_cast<std::size_t>(column)), false);
}

// Gives the value in the form the layout asks for, whatever type was stored: a Text "12" in an
// integer column is converted by IntegerFromText. The layout must be the one the row was built
// with, since the range check uses its column count and not the block's.
CellView RowRef::Cell(const RowLayout& layout, int column) const noexcept
{
    if (!block_ || column < 0 || column >= layout.ColumnCount())
        return CellView();
    const Slice slice = SliceOf(block_, static_cast<std::size_t>(column));
    const CellView stored = StoredOf(slice, true);
    if (stored.IsNull())
        return stored;
    CellView cell;
    switch (layout.Form(column)) {
    case ValueForm::Integer:
        cell.type = CellView::Type::Integer;
        switch (stored.type) {
        case CellView::Type::Integer:
            cell.integer = stored.integer;
            break;
        case CellView::Type::Real:
            cell.integer = TruncateToInt64(stored.real);
            break;
        case CellView::Type::Text:
            cell.integer = IntegerFromText(stored.bytes);
            break;
        default:
            break;  // a BLOB reads as 0
        }
        // A Boolean column reads as exactly 0 or 1, so a stored 5 gives 1.
        if (layout.Kind(column) == ColumnKind::Boolean)
            cell.integer = cell.integer != 0 ? 1 : 0;
        return cell;
    case ValueForm::Real:
        cell.type = CellView::Type::Real;
        switch (stored.type) {
        case CellView::Type::Integer:
            cell.real = static_cast<double>(stored.integer);
            break;
        case CellView::Type::Real:
            cell.real = stored.real;
            break;
        case CellView::Type::Text:
            cell.real = RealFromText(stored.bytes);
            break;
        default:
            break;
        }
        return cell;
    case ValueForm::Bytes:
        if (stored.HasBytes())
            return stored;
        // A number in a text column: the engine's text of it, kept after
        // its 8 bytes.
        cell.type = CellView::Type::Text;
        // The fallback has a non-null pointer on purpose: RowBuilder::SetNumber takes a null one
        // as "no text given".
        cell.bytes = slice.text ? std::string_view(slice.text, slice.textSize) : std::string_view("", 0);
        return cell;
    }
    return cell;
}

// Walks to the end of the last column. A value held apart counts only as its pointer, so its bytes
// are not in the result.
std::size_t RowRef::BlockSize(const RowLayout& layout) const noexcept
{
    if (!block_)
        return 0;
    const std::size_t count = static_cast<std::size_t>(layout.ColumnCount());
    const unsigned char* p = ValuesOf(block_);
    for (std::size_t c = 0; c < count; ++c)
        p = ReadSlice(ClassCode(block_, c), p).end;
    return static_cast<std::size_t>(p - block_);
}

RowBuilder::RowBuilder(const RowLayout& layout)
    : layout_(layout), slots_(static_cast<std::size_t>(layout.ColumnCount()))
{
}

void RowBuilder::SetNull(int column) noexcept
{
    Slot& slot = slots_[static_cast<std::size_t>(column)];
    slot.code = static_cast<unsigned>(CellView::Type::Null);
    slot.need = 0;
    slot.from = nullptr;
}

// Takes only Integer and Real values, as any other type would be stored from value.real. The
// number is copied into the slot, but a given text is only pointed at until Build.
void RowBuilder::SetNumber(int column, const CellView& value, std::string_view text)
{
    Slot& slot = slots_[static_cast<std::size_t>(column)];
    slot.code = static_cast<unsigned>(value.type);
    slot.from = nullptr;
    if (value.type == CellView::Type::Integer)
        std::memcpy(slot.number, &value.integer, 8);
    else
        std::memcpy(slot.number, &value.real, 8);
    slot.need = 8;
    if (layout_.Form(column) != ValueForm::Bytes)
        return;
    // Only a null pointer means that no text was given; an empty text with a non-null pointer is
    // kept as empty. The text made here is held in the slot, so that slot.data stays valid until
    // Build.
    if (!text.data()) {
        slot.made = TextOfCell(value);
        text = slot.made;
    }
    slot.code |= kExtra;
    slot.data = text.data();
    slot.size = text.size();
    // For an Integer 42 in a text column this comes to 8 + 1 + 2 = 11 bytes.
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

// Records pointer and size without copying. From kLargeValueBytes on, the block needs room for a
// pointer only, and Build makes the LargeValue; below that, a 200-byte text needs 2 + 200 bytes.
void RowBuilder::SetBytes(int column, unsigned code, const char* data, std::size_t size) noexcept
{
    Slot& slot = slots_[static_cast<std::size_t>(column)];
    slot.from = nullptr;
    slot.data = data;
    slot.size = size;
    if (size >= kLargeValueBytes) {
        slot.code = code | kExtra;
        slot.need = sizeof(LargeValue*);
    } else {
        slot.code = code;
        slot.need = LengthBytes(size) + size;
    }
}

void RowBuilder::SetText(int column, const char* data, std::size_t size) noexcept
{
    SetBytes(column, kTextCode, data, size);
}

void RowBuilder::SetBlob(int column, const char* data, std::size_t size) noexcept
{
    SetBytes(column, kBlobCode, data, size);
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

// Takes over the same column of another row as raw bytes, with no conversion, so that row must
// have this column in a matching form and must stay alive until Build has run. A large value is
// then shared, not copied.
void RowBuilder::SetFromRow(int column, const RowRef& row) noexcept
{
    if (!row.block_) {
        SetNull(column);
        return;
    }
    Slot& slot = slots_[static_cast<std::size_t>(column)];
    const Slice from = SliceOf(row.block_, static_cast<std::size_t>(column));
    slot.code = from.code;
    slot.from = from.begin;
    slot.need = static_cast<std::size_t>(from.end - from.begin);
}

RowRef RowBuilder::Build(std::uint32_t rowNo, RowArena* arena) const
{
    const std::size_t count = slots_.size();
    // The block stores its column count in 16 bits, so 65535 is the most it can record.
    if (count > std::numeric_limits<std::uint16_t>::max())
        throw std::bad_alloc();
    std::size_t dataSize = 0;
    bool large = false;
    for (const Slot& slot : slots_) {
        dataSize += slot.need;
        large = large || IsApart(slot.code);
    }
    const std::size_t classBytes = ClassBytes(count);
    // With columns Integer 7, Text "abc" and NULL in their own forms: 11 + 2 + (8 + 4 + 0) = 25
    // bytes.
    const std::size_t size = kClassesOffset + classBytes + dataSize;

    // The values held apart are made first, so that a failure leaves
    // nothing behind.
    auto releaseMade = [&]() noexcept {
        // Slots without a made value have a null pointer here, so this also works when only some
        // of them were made.
        for (Slot& slot : slots_) {
            if (slot.apart)
                ReleaseLargeValue(static_cast<LargeValue*>(slot.apart));
            slot.apart = nullptr;
        }
    };
    if (large) {
        try {
            // Slots filled from a row are left out: they already carry a pointer to an existing
            // value.
            for (Slot& slot : slots_)
                if (!slot.from && IsApart(slot.code))
                    slot.apart = NewLargeValue(slot.data, slot.size);
        } catch (...) {
            releaseMade();
            throw;
        }
    }

    // The arena returns null for a block it would rather not hold, and malloc serves it instead.
    // The flag must record which one it was.
    unsigned char* block = arena ? arena->Allocate(size) : nullptr;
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
    for (std::size_t c = 0; c < count; c += 2) {
        // With an odd number of columns the last high half is 0, as there is no slot to read.
        const unsigned high = c + 1 < count ? slots_[c + 1].code << 4 : 0;
        classes[c / 2] = static_cast<unsigned char>(slots_[c].code | high);
    }
    unsigned char* at = classes + classBytes;
    for (Slot& slot : slots_) {
        if (slot.from) {
            std::memcpy(at, slot.from, slot.need);
            // The copied pointer makes the new block one more owner. Without this count, releasing
            // either row would free the value under the other.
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
                // Clearing the slot also lets the same builder be used for another Build, which
                // makes a new value.
                slot.apart = nullptr;  // owned by the block now
            } else {
                at = PutLength(at, slot.size);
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

// Brings a value into the form of a kind without a row: a Real 2.5 for a text kind becomes the
// text TextOfReal gives. A NULL stays NULL for every kind.
OwnedCell ConvertToForm(const CellView& value, ColumnKind kind)
{
    OwnedCell cell;
    if (value.IsNull())
        return cell;
    switch (FormOfKind(kind)) {
    case ValueForm::Integer: {
        cell.type = CellView::Type::Integer;
        if (value.HasBytes())
            cell.integer = IntegerFromText(value.bytes);
        else if (value.type == CellView::Type::Real)
            cell.integer = TruncateToInt64(value.real);
        else
            cell.integer = value.integer;
        if (kind == ColumnKind::Boolean)
            cell.integer = cell.integer != 0 ? 1 : 0;
        break;
    }
    case ValueForm::Real:
        cell.type = CellView::Type::Real;
        if (value.HasBytes())
            cell.real = RealFromText(value.bytes);
        else if (value.type == CellView::Type::Integer)
            cell.real = static_cast<double>(value.integer);
        else
            cell.real = value.real;
        break;
    case ValueForm::Bytes:
        cell.type = IsBinaryKind(kind) ? CellView::Type::Blob : CellView::Type::Text;
        cell.bytes = TextOfCell(value);
        break;
    }
    return cell;
}

// Unlike ConvertToForm, it reads bytes as a number only if the kind is one read as text; for other
// kinds, such as GUID, they give 0.
std::int64_t IntegerOfCell(const CellView& value, ColumnKind kind) noexcept
{
    switch (value.type) {
    case CellView::Type::Null:
        return 0;
    case CellView::Type::Integer:
        return value.integer;
    case CellView::Type::Real:
        return TruncateToInt64(value.real);
    case CellView::Type::Text:
    case CellView::Type::Blob:
        return IsReadAsTextKind(kind) ? IntegerFromText(value.bytes) : 0;
    }
    return 0;
}

// Bytes are returned whole, zero bytes included, and NULL gives the same empty string as an empty
// text.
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

RowArena::~RowArena()
{
    Release();
}

// Hands out the next bytes of the current chunk and starts a new chunk when they do not suffice;
// the rest of the old one then stays unused. Single blocks are never given back. Null tells the
// caller to allocate the block itself.
unsigned char* RowArena::Allocate(std::size_t size)
{
    // Blocks are read with memcpy only: they need no alignment.
    if (static_cast<std::size_t>(end_ - next_) < size) {
        if (nextChunk_ == 0)
            nextChunk_ = kFirstChunk;
        // A block that would take a large part of a chunk is better alone.
        if (size > nextChunk_ / 8 && size > kLargestChunk / 8)
            return nullptr;
        Chunk chunk;
        chunk.length = nextChunk_;
        // A 100 KiB block that finds nextChunk_ at 64 KiB gets a chunk of 128 KiB.
        while (chunk.length < size)
            chunk.length *= 2;
        if (chunk.length >= kHugePage) {
            // A chunk on huge-page bounds, so that the kernel can back it
            // with huge pages: far fewer page faults for a large table.
            const std::size_t mapping = chunk.length + kHugePage;
            void* memory = mmap(nullptr, mapping, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (memory != MAP_FAILED) {
                const auto base = reinterpret_cast<std::uintptr_t>(memory);
                const std::uintptr_t aligned = (base + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
                if (aligned > base)
                    munmap(memory, aligned - base);
                const std::uintptr_t tail = aligned + chunk.length;
                if (base + mapping > tail)
                    munmap(reinterpret_cast<void*>(tail), base + mapping - tail);
                chunk.memory = reinterpret_cast<void*>(aligned);
                chunk.mapped = true;
#ifdef MADV_HUGEPAGE
                madvise(chunk.memory, chunk.length, MADV_HUGEPAGE);
#endif
            }
        }
        // Reached with no memory for the smaller chunks, and also when mmap failed, so malloc is
        // the second try for large ones.
        if (!chunk.memory)
            chunk.memory = std::malloc(chunk.length);
        if (!chunk.memory)
            throw std::bad_alloc();
        chunks_.push_back(chunk);
        next_ = static_cast<unsigned char*>(chunk.memory);
        end_ = next_ + chunk.length;
        // Doubles from the size really used, up to the limit: after a chunk of 128 KiB the next is
        // 256 KiB, and after 8 MiB it stays at 8 MiB.
        nextChunk_ = std::min(std::max(nextChunk_, chunk.length) * 2, kLargestChunk);
    }
    unsigned char* block = next_;
    next_ += size;
    return block;
}

// Frees every chunk at once without looking at the blocks, so no RowRef to a block in the arena
// may be used or destroyed afterwards. The arena can then be filled again, starting with a small
// chunk.
void RowArena::Release() noexcept
{
    for (const Chunk& chunk : chunks_) {
        // The length is that of the trimmed mapping, since Allocate has already given back both
        // ends.
        if (chunk.mapped)
            munmap(chunk.memory, chunk.length);
        else
            std::free(chunk.memory);
    }
    chunks_.clear();
    next_ = end_ = nullptr;
    nextChunk_ = 0;
}

// Counts whole chunks, with their unused rest, but not blocks the arena refused nor values held
// apart.
std::size_t RowArena::ChunkBytes() const noexcept
{
    std::size_t total = 0;
    for (const Chunk& chunk : chunks_)
        total += chunk.length;
    return total;
}

// Rows go before the layout changes, since they can only be read with the layout they were built
// for. Clear alone leaves the layout and lastRowNo_ as they are.
void RowStore::Reset(RowLayout layout)
{
    Clear();
    layout_ = std::move(layout);
    lastRowNo_ = 0;
}

void RowStore::Clear() noexcept
{
    // Must come before the arena is released: destroying the references writes to the blocks and
    // releases the large values they point to.
    rows_.clear();
    rows_.shrink_to_fit();
    arena_.Release();  // no reference to a row is left
}

// The index may run from 0 to the number of rows, the latter appending. It is not checked, and the
// rows from it on move up by one.
void RowStore::InsertAt(int index, RowRef row)
{
    rows_.insert(rows_.begin() + index, std::move(row));
}

// Needs an index of an existing row. It drops only this reference, so the row lives on if another
// RowRef holds it.
void RowStore::Erase(int index)
{
    rows_.erase(rows_.begin() + index);
}

// Searches from the front, as the order of the rows need not follow their numbers, and gives an
// index rather than a row number; -1 means not found.
int RowStore::Find(std::uint32_t rowNo) const noexcept
{
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].RowNo() == rowNo)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace pe
