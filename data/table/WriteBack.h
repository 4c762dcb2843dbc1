// The write-back: turns a posted or deleted row into one UPDATE, INSERT or
// DELETE on the query's table, with every value bound, and checks that
// exactly one row changed. A write whose table definition is older than the
// file's (another program changed the database's definitions since it was
// read) is refused with EDatabaseError and writes nothing.
#pragma once

#include "data/rows/PendingRow.h"
#include "data/table/TableKey.h"

#include <memory>
#include <string>
#include <vector>

namespace pe {

class TZConnection;

class WriteBack {
public:
    // columns: the query's result columns, in query order. ownerName: the
    // dataset's name, which prefixes the dataset-layer errors.
    WriteBack(TZConnection& connection, std::vector<ResultColumn> columns, std::string ownerName = {});
    ~WriteBack();  // finalizes every prepared statement
    WriteBack(const WriteBack&) = delete;
    WriteBack& operator=(const WriteBack&) = delete;

    // Edit posted: sets the changed columns of the row found by its key
    // values as read (storage class and bytes). Returns false when no value
    // changed (nothing is sent). A changed column the table cannot store (a
    // generated column, an expression) fails with EDatabaseError
    // "Column "<name>" cannot be changed".
    bool Update(const PendingRow& row);
    // New row posted. Declared defaults fill its NULL columns first; the
    // engine's key is set into the auto-increment column when it was NULL or
    // 0 and the column is the row id. On success the row holds the values as
    // stored; on failure it is left exactly as it was handed in.
    void Insert(PendingRow& row);
    // Row deleted, found by its key values as read.
    void Delete(const PendingRow& row);

    // Whether the table's own rules (a trigger, a foreign-key action of the
    // table on itself) changed rows of it other than the one the last
    // successful write acted on, as the engine told it inside the write.
    // The rows the query shows must then be read again.
    bool OtherRowsChanged() const noexcept;
    // The key columns by which a row is found (formed at the first call).
    const std::vector<std::size_t>& KeyColumns();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pe
