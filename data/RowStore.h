// The in-memory form of the rows a dataset has read: every row is one
// reference-counted block holding all its values together (storage classes,
// lengths and bytes), shared between the row store, the record buffers
// and a pending change. Each value is kept exactly as the engine gave it
// (storage class and bytes), which is what finds the row in the file again;
// the fields see it converted into the form of its column.
#pragma once

#include "ColumnKind.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace pe {

// How a column shows its values to the fields, from its kind.
enum class ValueForm : std::uint8_t { Integer, Real, Bytes };
ValueForm FormOfKind(ColumnKind kind) noexcept;
// Whether the bytes of the kind are raw bytes rather than text.
bool IsBinaryKind(ColumnKind kind) noexcept;

// A value: its storage class (the engine's NULL, INTEGER, REAL, TEXT or
// BLOB) and its number or bytes. bytes points into a row block, a pending
// change or an OwnedCell and stays valid while that is alive.
struct CellView {
    enum class Type : std::uint8_t { Null, Integer, Real, Text, Blob };
    Type type = Type::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string_view bytes;

    bool IsNull() const noexcept { return type == Type::Null; }
    bool HasBytes() const noexcept { return type == Type::Text || type == Type::Blob; }
};

// A value owned by itself: a value typed by the user, a default, a key.
struct OwnedCell {
    CellView::Type type = CellView::Type::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string bytes;

    CellView View() const noexcept { return CellView{type, integer, real, bytes}; }
    static OwnedCell FromView(const CellView& view);
    static OwnedCell Integer(std::int64_t value);
    static OwnedCell Real(double value);
    static OwnedCell Text(std::string value);
    static OwnedCell Blob(std::string value);
};

// Whether two values differ in what the fields show: NULL only equals NULL,
// numbers compare by value, texts and byte strings by content.
bool ValuesDiffer(const CellView& a, const CellView& b) noexcept;

// The column kinds of a row store, shared by all its rows.
class RowLayout {
public:
    RowLayout() = default;
    explicit RowLayout(std::vector<ColumnKind> kinds);
    int ColumnCount() const noexcept { return static_cast<int>(forms_.size()); }
    ValueForm Form(int column) const noexcept { return forms_[static_cast<std::size_t>(column)]; }
    ColumnKind Kind(int column) const noexcept { return kinds_[static_cast<std::size_t>(column)]; }

private:
    std::vector<ColumnKind> kinds_;
    std::vector<ValueForm> forms_;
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
    // The value as the fields see it, in the form of its column: a number
    // column gives the number (REAL truncated, TEXT read as a number, BLOB
    // 0), a text column the text up to its first zero byte, or the bytes of
    // a BLOB, or the engine's text of a number.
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
// Bytes handed to the setters are only referenced until Build copies them.
// A text or BLOB of kLargeValueBytes or more is held apart from the block, in
// an allocation of its own that the blocks of later versions of the row share
// instead of copying it.
class RowBuilder {
public:
    static constexpr std::size_t kLargeValueBytes = 4096;

    explicit RowBuilder(const RowLayout& layout);
    void SetNull(int column) noexcept;
    // A number. A column of the Bytes form also keeps its text: the
    // engine's text of it when given, else its decimal text.
    void SetInteger(int column, std::int64_t value, std::string_view text = {});
    void SetReal(int column, double value, std::string_view text = {});
    void SetText(int column, const char* data, std::size_t size) noexcept;
    void SetBlob(int column, const char* data, std::size_t size) noexcept;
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
    void SetBytes(int column, unsigned code, const char* data, std::size_t size) noexcept;
    const RowLayout& layout_;
    mutable std::vector<Slot> slots_;
};

// Converts a value into the form of a column of the given kind: integers
// from REAL truncated, from text read as IntegerFromText, from bytes of a
// binary kind 0; reals likewise; bytes as their text (a BLOB in a column of
// a binary kind, else TEXT).
OwnedCell ConvertToForm(const CellView& value, ColumnKind kind);
// The value as a 64-bit integer as an integer field reads a column of the
// kind (the value in the column's form): numbers truncated, text read as
// IntegerFromText, "Boolean" 1 or 0, other kinds 0. NULL gives 0.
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

}  // namespace pe
