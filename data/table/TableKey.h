// Finding the query's table and its key: which table a posted row goes to,
// which of its result columns the table can store, and which columns find
// a row again, all read from the table definition at first need.
#pragma once

#include "data/table/ResultColumn.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pe {

class TZConnection;

class TableKey {
public:
    // What the table definition says of a result column.
    struct Column {
        bool writable = false;
        bool autoIncrement = false;   // pk 1 with an integer declared type
        bool soleIntegerKey = false;  // the one key column, declared INTEGER
        std::optional<std::string> defaultText;
    };

    // columns: the query's result columns, kept by reference.
    TableKey(TZConnection& connection, const std::vector<ResultColumn>& columns);

    // The table reference from the result columns and the table's
    // definition, formed once. A query over more than one table throws
    // "Cannot update a complex query with more then one table", one without
    // a table "Cannot update this query type".
    void FormTable();
    // The key columns, formed once (the table first): the primary key when
    // every one of its columns is among the result columns, else the
    // columns fit for a WHERE clause.
    void FormKeys();
    // Whether the column is the table's row id, by the engine's rule: the
    // one key column of a rowid table, declared INTEGER, without an index
    // of its own (INTEGER PRIMARY KEY DESC as a column constraint, and a
    // WITHOUT ROWID table, keep one). Only then does the engine's new row
    // id become its value.
    bool IsRowid(std::size_t column);
    // Whether the row-id rule read for IsRowid (the key's own index) still
    // holds in the file; true when it was never read.
    bool RowIdRuleHolds();

    // Valid once formed.
    const std::string& Reference() const noexcept { return reference_; }
    const std::string& DatabaseName() const noexcept { return databaseName_; }
    const std::string& TableName() const noexcept { return tableName_; }
    // The database's schema cookie under which the definition used here was
    // read. Every key, default and row-id rule of this object rests on that
    // definition: a write is sound only while the file's cookie still
    // equals it (the cookie only ever moves on, so an equal cookie also
    // covers every later read of the definition, such as the primary key
    // and the index list).
    std::int64_t SchemaVersion() const noexcept { return schemaVersion_; }
    // The same definition was found again under a newer cookie.
    void AcceptSchemaVersion(std::int64_t version) noexcept { schemaVersion_ = version; }
    const Column& Info(std::size_t column) const { return info_[column]; }
    // The columns an INSERT names, in query order.
    const std::vector<std::size_t>& InsertColumns() const noexcept { return insertColumns_; }
    const std::vector<std::size_t>& KeyColumns() const noexcept { return keyColumns_; }

private:
    TZConnection& connection_;
    const std::vector<ResultColumn>& columns_;

    bool tableFormed_ = false;
    std::string databaseName_;
    std::string tableName_;
    std::string reference_;
    std::int64_t schemaVersion_ = 0;
    std::vector<Column> info_;
    std::vector<std::size_t> insertColumns_;

    bool keysFormed_ = false;
    std::vector<std::size_t> keyColumns_;

    // Read at the first INSERT that leaves the key to the engine.
    std::optional<bool> keyIndexed_;  // the table's primary key has an index of its own
    bool ReadKeyIndexed();
};

}  // namespace pe
