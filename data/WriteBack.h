// The write-back: turns a posted or deleted row into one UPDATE, INSERT or
// DELETE on the query's table, with every value bound, and checks that
// exactly one row changed.
#pragma once

#include "ColumnKind.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pe {

class TZConnection;

// What the result of the query says of one of its columns.
struct ResultColumn {
    std::string label;         // sqlite3_column_name
    std::string originName;    // sqlite3_column_origin_name, empty when unknown
    std::string tableName;     // sqlite3_column_table_name, empty when unknown
    std::string databaseName;  // sqlite3_column_database_name, empty when unknown
    ColumnType type;
};

// One value of a row as it is bound or read back.
struct SqlValue {
    enum class Type { Null, Integer, Float, Text, Blob };
    Type type = Type::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string bytes;  // Text (UTF-8) and Blob

    bool IsNull() const noexcept { return type == Type::Null; }
};

// Quotes a table, database or column name for SQL text: names of lower-case
// ASCII letters, digits and underscores only (not starting with a digit, not
// an SQL keyword, not empty) stay bare; every other name is written between
// double quotes with inner double quotes doubled.
std::string QuoteIdentifier(std::string_view name);

// The defaults query of an insert: runs sql ("SELECT " and the declared
// default texts) only when it compiles to exactly one read-only statement
// with nothing after it and with one result column per entry of kinds;
// otherwise (or when the library cannot tell a read-only statement) gives
// nothing and runs nothing. The values of the first row come back converted
// into the kinds; a value a kind cannot hold comes back NULL. An engine
// error while the query runs throws EZSQLException "SQL Error: %s".
std::optional<std::vector<SqlValue>> ReadDefaultValues(TZConnection& connection, const std::string& sql,
                                                       const std::vector<ColumnKind>& kinds);

class WriteBack {
public:
    // columns: the query's result columns, in query order.
    WriteBack(TZConnection& connection, std::vector<ResultColumn> columns);
    ~WriteBack();  // finalizes every prepared statement
    WriteBack(const WriteBack&) = delete;
    WriteBack& operator=(const WriteBack&) = delete;

    // Edit posted. rewritten[i] is true when column i was written since the
    // row was read; columns not rewritten are unchanged without comparing.
    // Returns false when no value differs (nothing is sent).
    bool Update(const std::vector<SqlValue>& oldRow, const std::vector<SqlValue>& newRow,
                const std::vector<bool>& rewritten);
    // New row posted. Declared defaults fill its NULL columns first; the
    // engine's key is set into the auto-increment column when it was NULL or
    // 0. On success newRow holds the row as stored; on failure it is left
    // exactly as it was handed in.
    void Insert(std::vector<SqlValue>& newRow);
    // Row deleted; its key is taken from oldRow.
    void Delete(const std::vector<SqlValue>& oldRow);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace pe
