// The in-memory form of the rows a dataset has read: every row is one
// reference-counted block holding all its values together (null flags, value
// bounds and bytes), shared between the row store and the record buffers.
#pragma once

#include "ColumnKind.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace pe {

// How a column holds its values in memory, from its kind.
enum class ValueForm : std::uint8_t { Integer, Real, Bytes };
ValueForm FormOfKind(ColumnKind kind) noexcept;
// Whether the bytes of the kind are raw bytes rather than text.
bool IsBinaryKind(ColumnKind kind) noexcept;
// Whether values of the kind are text (read as a number by an integer field).
bool IsTextKind(ColumnKind kind) noexcept;

// A value as read from a row or an edit buffer. bytes points into the row
// block (or the edit buffer) and stays valid while that is referenced.
struct CellView {
    enum class Type : std::uint8_t { Null, Integer, Real, Bytes };
    Type type = Type::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string_view bytes;

    bool IsNull() const noexcept { return type == Type::Null; }
};

// A value owned by itself, for the edit buffer.
struct OwnedCell {
    CellView::Type type = CellView::Type::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string bytes;

    CellView View() const noexcept { return CellView{type, integer, real, bytes}; }
    static OwnedCell FromView(const CellView& view);
};

// The column forms of a row store, shared by all its rows.
class RowLayout {
public:
    RowLayout() = default;
    explicit RowLayout(std::vector<ColumnKind> kinds);
    int ColumnCount() const noexcept { return static_cast<int>(forms_.size()); }
    ValueForm Form(int column) const noexcept { return forms_[static_cast<std::size_t>(column)]; }
    ColumnKind Kind(int column) const noexcept { return kinds_[static_cast<std::size_t>(column)]; }
    int NullBytes() const noexcept { return nullBytes_; }

private:
    std::vector<ColumnKind> kinds_;
    std::vector<ValueForm> forms_;
    int nullBytes_ = 0;
};

// A reference to one row block; copying shares the block.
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
    CellView Cell(const RowLayout& layout, int column) const noexcept;
    // How many references share the block (for tests).
    std::uint32_t UseCount() const noexcept;
    // Bytes of the block itself.
    std::size_t BlockSize(const RowLayout& layout) const noexcept;
    bool SameBlock(const RowRef& other) const noexcept { return block_ == other.block_; }

private:
    friend class RowBuilder;
    explicit RowRef(unsigned char* block) noexcept : block_(block) {}
    void Release() noexcept;
    unsigned char* block_ = nullptr;
};

// Memory for the blocks of the rows read from the engine: large chunks handed
// out in order and given back all together when the store is cleared, so that
// reading a large table costs neither a heap allocation per row nor a page
// fault per few rows. A block from here is never freed on its own.
class RowArena {
public:
    RowArena() = default;
    ~RowArena();
    RowArena(const RowArena&) = delete;
    RowArena& operator=(const RowArena&) = delete;
    // Null when the size is better served by the heap.
    unsigned char* Allocate(std::size_t size);
    void Release() noexcept;
    std::size_t ChunkBytes() const noexcept;

private:
    struct Chunk {
        void* memory = nullptr;
        std::size_t length = 0;
        bool mapped = false;
    };
    std::vector<Chunk> chunks_;
    unsigned char* next_ = nullptr;
    unsigned char* end_ = nullptr;
    std::size_t nextChunk_ = 0;
};

// Gathers one row's values and makes its block with a single allocation.
// Bytes handed to SetBytes are only referenced until Build copies them.
class RowBuilder {
public:
    explicit RowBuilder(const RowLayout& layout);
    void SetNull(int column) noexcept;
    void SetInteger(int column, std::int64_t value) noexcept;
    void SetReal(int column, double value) noexcept;
    void SetBytes(int column, const char* data, std::size_t size) noexcept;
    // Stores a value that is already in the column's form (ConvertToForm).
    void SetCell(int column, const CellView& value) noexcept;
    // The block comes from the arena when one is given and has room.
    RowRef Build(std::uint32_t rowNo, RowArena* arena = nullptr) const;

private:
    struct Slot {
        CellView::Type type = CellView::Type::Null;
        std::int64_t integer = 0;
        double real = 0;
        const char* data = nullptr;
        std::size_t size = 0;
    };
    const RowLayout& layout_;
    std::vector<Slot> slots_;
};

// Converts a value into the form of a column of the given kind: integers
// from REAL truncated, from text read as IntegerFromText, from bytes of a
// binary kind 0; reals likewise; bytes as their text.
OwnedCell ConvertToForm(const CellView& value, ColumnKind kind);
// The value as a 64-bit integer as an integer field reads a column of the
// kind: numbers truncated, text read as IntegerFromText, "Boolean" 1 or 0,
// other kinds 0. NULL gives 0.
std::int64_t IntegerOfCell(const CellView& value, ColumnKind kind) noexcept;
// The value as text: bytes unchanged, numbers in decimal, NULL empty.
std::string TextOfCell(const CellView& value);

// The rows of an open dataset, in order.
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

} // namespace pe
