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
//   uint32 references | uint32 row number | uint8 width of a bound (1, 2 or 4)
//   | null bits, one per column | end offset of each column's bytes (width each)
//   | the values: 8 bytes per integer or real, the bytes of a text; NULL takes none.
namespace {

constexpr std::size_t kRefsOffset = 0;
constexpr std::size_t kRowNoOffset = 4;
constexpr std::size_t kWidthOffset = 8;
constexpr std::size_t kNullsOffset = 9;
constexpr unsigned char kWidthMask = 0x07;
constexpr unsigned char kArenaFlag = 0x80;  // the block lives in a RowArena

constexpr std::size_t kFirstChunk = 64 * 1024;
constexpr std::size_t kHugePage = 2 * 1024 * 1024;
constexpr std::size_t kLargestChunk = 8 * 1024 * 1024;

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

} // namespace

ValueForm FormOfKind(ColumnKind kind) noexcept
{
    if (kind == ColumnKind::Boolean || IsIntegerKind(kind))
        return ValueForm::Integer;
    switch (kind) {
    case ColumnKind::Float:
    case ColumnKind::Double:
    case ColumnKind::Currency:
    case ColumnKind::BigDecimal:
        return ValueForm::Real;
    default:
        return ValueForm::Bytes;
    }
}

bool IsBinaryKind(ColumnKind kind) noexcept
{
    return kind == ColumnKind::Bytes || kind == ColumnKind::BinaryStream || kind == ColumnKind::GUID;
}

bool IsTextKind(ColumnKind kind) noexcept
{
    return kind == ColumnKind::String || kind == ColumnKind::UnicodeString || kind == ColumnKind::AsciiStream ||
           kind == ColumnKind::UnicodeStream;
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

RowLayout::RowLayout(std::vector<ColumnKind> kinds) : kinds_(std::move(kinds))
{
    forms_.reserve(kinds_.size());
    for (ColumnKind kind : kinds_)
        forms_.push_back(FormOfKind(kind));
    nullBytes_ = static_cast<int>((kinds_.size() + 7) / 8);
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
        if (!(block_[kWidthOffset] & kArenaFlag))
            std::free(block_);
    } else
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

CellView RowRef::Cell(const RowLayout& layout, int column) const noexcept
{
    CellView cell;
    if (!block_ || column < 0 || column >= layout.ColumnCount())
        return cell;
    const auto c = static_cast<std::size_t>(column);
    if (block_[kNullsOffset + c / 8] & (1u << (c % 8)))
        return cell;
    const unsigned width = block_[kWidthOffset] & kWidthMask;
    const unsigned char* bounds = block_ + kNullsOffset + static_cast<std::size_t>(layout.NullBytes());
    const unsigned char* data = bounds + width * static_cast<std::size_t>(layout.ColumnCount());
    const std::size_t begin = c == 0 ? 0 : LoadBound(bounds + width * (c - 1), width);
    const std::size_t end = LoadBound(bounds + width * c, width);
    switch (layout.Form(column)) {
    case ValueForm::Integer:
        cell.type = CellView::Type::Integer;
        std::memcpy(&cell.integer, data + begin, sizeof cell.integer);
        break;
    case ValueForm::Real:
        cell.type = CellView::Type::Real;
        std::memcpy(&cell.real, data + begin, sizeof cell.real);
        break;
    case ValueForm::Bytes:
        cell.type = CellView::Type::Bytes;
        cell.bytes = std::string_view(reinterpret_cast<const char*>(data + begin), end - begin);
        break;
    }
    return cell;
}

std::size_t RowRef::BlockSize(const RowLayout& layout) const noexcept
{
    if (!block_ || layout.ColumnCount() == 0)
        return block_ ? kNullsOffset : 0;
    const unsigned width = block_[kWidthOffset] & kWidthMask;
    const unsigned char* bounds = block_ + kNullsOffset + static_cast<std::size_t>(layout.NullBytes());
    const std::size_t count = static_cast<std::size_t>(layout.ColumnCount());
    return kNullsOffset + static_cast<std::size_t>(layout.NullBytes()) + width * count +
           LoadBound(bounds + width * (count - 1), width);
}

RowBuilder::RowBuilder(const RowLayout& layout)
    : layout_(layout), slots_(static_cast<std::size_t>(layout.ColumnCount()))
{
}

void RowBuilder::SetNull(int column) noexcept
{
    slots_[static_cast<std::size_t>(column)].type = CellView::Type::Null;
}

void RowBuilder::SetInteger(int column, std::int64_t value) noexcept
{
    Slot& slot = slots_[static_cast<std::size_t>(column)];
    slot.type = CellView::Type::Integer;
    slot.integer = value;
}

void RowBuilder::SetReal(int column, double value) noexcept
{
    Slot& slot = slots_[static_cast<std::size_t>(column)];
    slot.type = CellView::Type::Real;
    slot.real = value;
}

void RowBuilder::SetBytes(int column, const char* data, std::size_t size) noexcept
{
    Slot& slot = slots_[static_cast<std::size_t>(column)];
    slot.type = CellView::Type::Bytes;
    slot.data = data;
    slot.size = size;
}

void RowBuilder::SetCell(int column, const CellView& value) noexcept
{
    switch (value.type) {
    case CellView::Type::Null:
        SetNull(column);
        break;
    case CellView::Type::Integer:
        SetInteger(column, value.integer);
        break;
    case CellView::Type::Real:
        SetReal(column, value.real);
        break;
    case CellView::Type::Bytes:
        SetBytes(column, value.bytes.data(), value.bytes.size());
        break;
    }
}

RowRef RowBuilder::Build(std::uint32_t rowNo, RowArena* arena) const
{
    const std::size_t count = slots_.size();
    std::size_t dataSize = 0;
    for (const Slot& slot : slots_) {
        switch (slot.type) {
        case CellView::Type::Null:
            break;
        case CellView::Type::Integer:
        case CellView::Type::Real:
            dataSize += 8;
            break;
        case CellView::Type::Bytes:
            dataSize += slot.size;
            break;
        }
    }
    if (dataSize > std::numeric_limits<std::uint32_t>::max())
        throw std::bad_alloc();
    const unsigned width = dataSize <= 0xFF ? 1 : dataSize <= 0xFFFF ? 2 : 4;
    const std::size_t nullBytes = static_cast<std::size_t>(layout_.NullBytes());
    const std::size_t header = kNullsOffset + nullBytes + width * count;
    unsigned char* block = arena ? arena->Allocate(header + dataSize) : nullptr;
    const bool inArena = block != nullptr;
    if (!block)
        block = static_cast<unsigned char*>(std::malloc(header + dataSize));
    if (!block)
        throw std::bad_alloc();
    Store32(block + kRefsOffset, 1);
    Store32(block + kRowNoOffset, rowNo);
    block[kWidthOffset] = static_cast<unsigned char>(width | (inArena ? kArenaFlag : 0));
    std::memset(block + kNullsOffset, 0, nullBytes);
    unsigned char* bounds = block + kNullsOffset + nullBytes;
    unsigned char* data = bounds + width * count;
    std::size_t end = 0;
    for (std::size_t c = 0; c < count; ++c) {
        const Slot& slot = slots_[c];
        switch (slot.type) {
        case CellView::Type::Null:
            block[kNullsOffset + c / 8] = static_cast<unsigned char>(block[kNullsOffset + c / 8] | (1u << (c % 8)));
            break;
        case CellView::Type::Integer:
            std::memcpy(data + end, &slot.integer, 8);
            end += 8;
            break;
        case CellView::Type::Real:
            std::memcpy(data + end, &slot.real, 8);
            end += 8;
            break;
        case CellView::Type::Bytes:
            if (slot.size)
                std::memcpy(data + end, slot.data, slot.size);
            end += slot.size;
            break;
        }
        StoreBound(bounds + width * c, width, end);
    }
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
        if (value.type == CellView::Type::Bytes)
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
        if (value.type == CellView::Type::Bytes)
            cell.real = RealFromText(value.bytes);
        else if (value.type == CellView::Type::Integer)
            cell.real = static_cast<double>(value.integer);
        else
            cell.real = value.real;
        break;
    case ValueForm::Bytes:
        cell.type = CellView::Type::Bytes;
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
    case CellView::Type::Bytes:
        return IsTextKind(kind) ? IntegerFromText(value.bytes) : 0;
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
    case CellView::Type::Bytes:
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

} // namespace pe
