// The pending change of one row: what the dataset hands to the write-back
// when a row is posted or deleted. It holds the operation, the row exactly as
// it was read from the file (shared with the row store, never copied) and the
// values written since the edit began.
#pragma once

#include "data/rows/RowStore.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace pe {

class PendingRow {
public:
    enum class Operation : std::uint8_t { None, Update, Insert, Delete };

    PendingRow() = default;
    // An edit of a stored row; original is the row as read.
    static PendingRow ForUpdate(const RowLayout& layout, RowRef original);
    // A new row: every value NULL until set.
    static PendingRow ForInsert(const RowLayout& layout);
    // The deletion of a stored row.
    static PendingRow ForDelete(const RowLayout& layout, RowRef original);

    Operation Op() const noexcept { return operation_; }
    const RowLayout& Layout() const noexcept { return *layout_; }
    int ColumnCount() const noexcept { return static_cast<int>(changes_.size()); }
    const RowRef& Original() const noexcept { return original_; }

    // The value as read from the file, storage class and bytes (NULL for a
    // new row): what finds the row again.
    CellView Stored(int column) const noexcept;
    // The value the row holds now, in the form of its column: the value set
    // since the edit began, else the value as read.
    CellView Value(int column) const noexcept;
    // Sets a value, already in the form of its column.
    void Set(int column, OwnedCell value);
    // Whether the column was set since the edit began.
    bool Rewritten(int column) const noexcept;
    // Whether the column's value is to be written: for a new row, set to a
    // value that is not NULL; for an edit, set to a value that differs from
    // the one read (re-typing the old content is no change).
    bool Changed(int column) const noexcept;

    // The row as it is stored once the write succeeded: the values written,
    // and for every other column the value as read, shared, not copied.
    RowRef Result(std::uint32_t rowNo) const;

private:
    Operation operation_ = Operation::None;
    const RowLayout* layout_ = nullptr;
    RowRef original_;
    std::vector<std::optional<OwnedCell>> changes_;
};

}  // namespace pe
