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
//   uint32 references | uint32 row number | uint8 flags (width of a bound: 1,
//   2 or 4; large values held apart; block in an arena) | uint16 columns
//   | one half byte per column: storage class, and whether the value is held
//   apart | end offset of each column's bytes (width each)
//   | the values: 8 bytes per INTEGER or REAL (followed by the engine's text
//   of it in a column of the Bytes form), the bytes of a TEXT or BLOB, or for
//   a value held apart a pointer to it; NULL takes none.
namespace {

constexpr std::size_t kRefsOffset = 0;
constexpr std::size_t kRowNoOffset = 4;
constexpr std::size_t kFlagsOffset = 8;
constexpr std::size_t kCountOffset = 9;
constexpr std::size_t kClassesOffset = 11;
constexpr unsigned char kWidthMask = 0x07;
constexpr unsigned char kLargeFlag = 0x40;  // some value is held apart
constexpr unsigned char kArenaFlag = 0x80;  // the block lives in a RowArena
constexpr unsigned kClassMask = 0x07;
constexpr unsigned kApart = 0x08;

constexpr std::size_t kFirstChunk = 64 * 1024;
constexpr std::size_t kHugePage = 2 * 1024 * 1024;
constexpr std::size_t kLargestChunk = 8 * 1024 * 1024;

// A text or BLOB held apart from the blocks that share it.
struct LargeValue {
    std::size_t references;
    std::size_t size;
    std::size_t textEnd;  // the first zero byte, or size
    char* Data() noexcept { return reinterpret_cast<char*>(this + 1); }
};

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
    if (--value->references == 0)
        std::free(value);
}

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

std::size_t LoadBound(const unsigned char* p, unsigned width) noexcept
{
    switch (width) {
    case 1:
        return *p;
    case 2: {
        std::uint16_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    default:
        return Load32(p);
    }
}

void StoreBound(unsigned char* p, unsigned width, std::size_t value) noexcept
{
    switch (width) {
    case 1:
        *p = static_cast<unsigned char>(value);
        break;
    case 2: {
        const auto v = static_cast<std::uint16_t>(value);
        std::memcpy(p, &v, sizeof v);
        break;
    }
    default:
        Store32(p, static_cast<std::uint32_t>(value));
        break;
    }
}

std::size_t ColumnsOf(const unsigned char* block) noexcept
{
    std::uint16_t count;
    std::memcpy(&count, block + kCountOffset, sizeof count);
    return count;
}

std::size_t ClassBytes(std::size_t columns) noexcept
{
    return (columns + 1) / 2;
}

unsigned ClassCode(const unsigned char* block, std::size_t column) noexcept
{
    const unsigned char byte = block[kClassesOffset + column / 2];
    return column % 2 ? byte >> 4 : byte & 0x0F;
}

// One column's place in a block.
struct Slice {
    unsigned code = 0;  // storage class and kApart
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

Slice SliceOf(const unsigned char* block, std::size_t column) noexcept
{
    const std::size_t count = ColumnsOf(block);
    const unsigned width = block[kFlagsOffset] & kWidthMask;
    const unsigned char* bounds = block + kClassesOffset + ClassBytes(count);
    const unsigned char* data = bounds + width * count;
    const std::size_t begin = column == 0 ? 0 : LoadBound(bounds + width * (column - 1), width);
    const std::size_t end = LoadBound(bounds + width * column, width);
    return Slice{ClassCode(block, column), data + begin, end - begin};
}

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
        if (slice.code & kApart) {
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

ValueForm FormOfKind(ColumnKind kind) noexcept
{
    if (kind == ColumnKind::Boolean || IsIntegerKind(kind))
        return ValueForm::Integer;
    return IsRealKind(kind) ? ValueForm::Real : ValueForm::Bytes;
}

bool IsBinaryKind(ColumnKind kind) noexcept
{
    return kind == ColumnKind::Bytes || kind == ColumnKind::BinaryStream || kind == ColumnKind::GUID;
}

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
        return false;
    }
}

RowLayout::RowLayout(std::vector<ColumnKind> kinds) : kinds_(std::move(kinds))
{
    forms_.reserve(kinds_.size());
    for (ColumnKind kind : kinds_)
        forms_.push_back(FormOfKind(kind));
}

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

void RowRef::Release() noexcept
{
    if (!block_)
        return;
    const std::uint32_t refs = Load32(block_ + kRefsOffset) - 1;
    if (refs == 0) {
        if (block_[kFlagsOffset] & kLargeFlag) {
            const std::size_t count = ColumnsOf(block_);
            for (std::size_t c = 0; c < count; ++c) {
                const Slice slice = SliceOf(block_, c);
                if (slice.code & kApart)
                    ReleaseLargeValue(LargeOf(slice));
            }
        }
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

CellView RowRef::Stored(const RowLayout& layout, int column) const noexcept
{
    if (!block_ || column < 0 || column >= layout.ColumnCount())
        return CellView();
    return StoredOf(SliceOf(block_, static_cast<std::size_t>(column)), false);
}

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
        cell.bytes = std::string_view(reinterpret_cast<const char*>(slice.data) + 8, slice.size - 8);
        return cell;
    }
    return cell;
}

std::size_t RowRef::BlockSize(const RowLayout& layout) const noexcept
{
    if (!block_)
        return 0;
    const std::size_t count = static_cast<std::size_t>(layout.ColumnCount());
    const unsigned width = block_[kFlagsOffset] & kWidthMask;
    const std::size_t header = kClassesOffset + ClassBytes(count) + width * count;
    if (count == 0)
        return header;
    const unsigned char* bounds = block_ + kClassesOffset + ClassBytes(count);
    return header + LoadBound(bounds + width * (count - 1), width);
}

RowBuilder::RowBuilder(const RowLayout& layout)
    : layout_(layout), slots_(static_cast<std::size_t>(layout.ColumnCount()))
{
}

void RowBuilder::SetNull(int column) noexcept
{
    Slot& slot = slots_[static_cast<std::size_t>(column)];
    slot.type = CellView::Type::Null;
    slot.block = nullptr;
}

void RowBuilder::SetNumber(int column, const CellView& value, std::string_view text)
{
    Slot& slot = slots_[static_cast<std::size_t>(column)];
    slot.type = value.type;
    slot.integer = value.integer;
    slot.real = value.real;
    slot.block = nullptr;
    slot.data = nullptr;
    slot.size = 0;
    if (layout_.Form(column) != ValueForm::Bytes)
        return;
    if (!text.data()) {
        slot.made = TextOfCell(value);
        text = slot.made;
    }
    slot.data = text.data();
    slot.size = text.size();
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

void RowBuilder::SetText(int column, const char* data, std::size_t size) noexcept
{
    Slot& slot = slots_[static_cast<std::size_t>(column)];
    slot.type = CellView::Type::Text;
    slot.data = data;
    slot.size = size;
    slot.block = nullptr;
}

void RowBuilder::SetBlob(int column, const char* data, std::size_t size) noexcept
{
    Slot& slot = slots_[static_cast<std::size_t>(column)];
    slot.type = CellView::Type::Blob;
    slot.data = data;
    slot.size = size;
    slot.block = nullptr;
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
    Slot& slot = slots_[static_cast<std::size_t>(column)];
    slot.type = CellView::Type::Null;
    slot.block = nullptr;
    if (!row.block_)
        return;
    slot.type = TypeOfCode(ClassCode(row.block_, static_cast<std::size_t>(column)));
    slot.block = row.block_;
}

RowRef RowBuilder::Build(std::uint32_t rowNo, RowArena* arena) const
{
    const std::size_t count = slots_.size();
    // What each column takes in the block, and its code.
    bool large = false;
    std::size_t dataSize = 0;
    for (std::size_t c = 0; c < count; ++c) {
        Slot& slot = slots_[c];
        slot.apart = nullptr;
        if (slot.block) {
            const Slice from = SliceOf(slot.block, c);
            slot.code = from.code;
            slot.part = from.size;
            slot.from = from.data;
            large = large || (from.code & kApart);
        } else {
            slot.code = static_cast<unsigned>(slot.type);
            switch (slot.type) {
            case CellView::Type::Null:
                slot.part = 0;
                break;
            case CellView::Type::Integer:
            case CellView::Type::Real:
                slot.part = 8 + slot.size;
                break;
            case CellView::Type::Text:
            case CellView::Type::Blob:
                if (slot.size >= kLargeValueBytes) {
                    slot.code |= kApart;
                    slot.part = sizeof(LargeValue*);
                    large = true;
                } else {
                    slot.part = slot.size;
                }
                break;
            }
        }
        dataSize += slot.part;
    }
    if (dataSize > std::numeric_limits<std::uint32_t>::max() ||
        count > std::numeric_limits<std::uint16_t>::max())
        throw std::bad_alloc();
    const unsigned width = dataSize <= 0xFF ? 1 : dataSize <= 0xFFFF ? 2 : 4;
    const std::size_t classBytes = ClassBytes(count);
    const std::size_t header = kClassesOffset + classBytes + width * count;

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
                if (!slot.block && (slot.code & kApart))
                    slot.apart = NewLargeValue(slot.data, slot.size);
        } catch (...) {
            releaseMade();
            throw;
        }
    }

    unsigned char* block = arena ? arena->Allocate(header + dataSize) : nullptr;
    const bool inArena = block != nullptr;
    if (!block)
        block = static_cast<unsigned char*>(std::malloc(header + dataSize));
    if (!block) {
        releaseMade();
        throw std::bad_alloc();
    }
    Store32(block + kRefsOffset, 1);
    Store32(block + kRowNoOffset, rowNo);
    block[kFlagsOffset] =
        static_cast<unsigned char>(width | (inArena ? kArenaFlag : 0) | (large ? kLargeFlag : 0));
    const auto columns = static_cast<std::uint16_t>(count);
    std::memcpy(block + kCountOffset, &columns, sizeof columns);
    std::memset(block + kClassesOffset, 0, classBytes);
    unsigned char* bounds = block + kClassesOffset + classBytes;
    unsigned char* data = bounds + width * count;
    std::size_t end = 0;
    for (std::size_t c = 0; c < count; ++c) {
        const Slot& slot = slots_[c];
        unsigned char& classes = block[kClassesOffset + c / 2];
        classes = static_cast<unsigned char>(classes | (c % 2 ? slot.code << 4 : slot.code));
        unsigned char* at = data + end;
        if (slot.block) {
            if (slot.part)
                std::memcpy(at, slot.from, slot.part);
            if (slot.code & kApart) {
                LargeValue* value;
                std::memcpy(&value, at, sizeof value);
                ++value->references;
            }
        } else if (slot.code & kApart) {
            std::memcpy(at, &slot.apart, sizeof slot.apart);
        } else {
            switch (slot.type) {
            case CellView::Type::Null:
                break;
            case CellView::Type::Integer:
                std::memcpy(at, &slot.integer, 8);
                if (slot.size)
                    std::memcpy(at + 8, slot.data, slot.size);
                break;
            case CellView::Type::Real:
                std::memcpy(at, &slot.real, 8);
                if (slot.size)
                    std::memcpy(at + 8, slot.data, slot.size);
                break;
            case CellView::Type::Text:
            case CellView::Type::Blob:
                if (slot.size)
                    std::memcpy(at, slot.data, slot.size);
                break;
            }
        }
        end += slot.part;
        StoreBound(bounds + width * c, width, end);
    }
    for (Slot& slot : slots_)
        slot.apart = nullptr;  // owned by the block now
    return RowRef(block);
}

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

unsigned char* RowArena::Allocate(std::size_t size)
{
    size = (size + 7) & ~std::size_t{7};
    if (static_cast<std::size_t>(end_ - next_) < size) {
        if (nextChunk_ == 0)
            nextChunk_ = kFirstChunk;
        // A block that would take a large part of a chunk is better alone.
        if (size > nextChunk_ / 8 && size > kLargestChunk / 8)
            return nullptr;
        Chunk chunk;
        chunk.length = nextChunk_;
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
        if (!chunk.memory)
            chunk.memory = std::malloc(chunk.length);
        if (!chunk.memory)
            throw std::bad_alloc();
        chunks_.push_back(chunk);
        next_ = static_cast<unsigned char*>(chunk.memory);
        end_ = next_ + chunk.length;
        nextChunk_ = std::min(std::max(nextChunk_, chunk.length) * 2, kLargestChunk);
    }
    unsigned char* block = next_;
    next_ += size;
    return block;
}

void RowArena::Release() noexcept
{
    for (const Chunk& chunk : chunks_) {
        if (chunk.mapped)
            munmap(chunk.memory, chunk.length);
        else
            std::free(chunk.memory);
    }
    chunks_.clear();
    next_ = end_ = nullptr;
    nextChunk_ = 0;
}

std::size_t RowArena::ChunkBytes() const noexcept
{
    std::size_t total = 0;
    for (const Chunk& chunk : chunks_)
        total += chunk.length;
    return total;
}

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
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].RowNo() == rowNo)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace pe
