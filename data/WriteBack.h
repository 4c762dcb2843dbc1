// The write-back: turns a posted or deleted row into one UPDATE, INSERT or
// DELETE on the query's table, with every value bound, and checks that
// exactly one row changed.
#pragma once

#include "ColumnKind.h"
#include "PendingRow.h"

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

// Quotes a table, database or column name for SQL text: names of lower-case
// ASCII letters, digits and underscores only (not starting with a digit, not
// an SQL keyword, not empty) stay bare; every other name is written between
// double quotes with inner double quotes doubled.
std::string QuoteIdentifier(std::string_view name);

// The defaults query of an insert: runs sql ("SELECT " and the declared
// default texts) when it compiles to exactly one read-only statement with
// nothing after it and with one result column per entry of kinds. The values
// of its first row come back converted into the kinds; a value a kind cannot
// hold comes back NULL. A text that does not compile, or is not such a
// statement, throws EZSQLException "SQL Error: %s" before anything runs, as
// does an engine error while the query runs.
std::vector<OwnedCell> ReadDefaultValues(TZConnection& connection, const std::string& sql,
                                         const std::vector<ColumnKind>& kinds);

// A declared default written as a bare word: an identifier, plain or quoted,
// which the engine stores as its text (DEFAULT hello stores 'hello'). Gives
// that text; nothing for any other default (NULL, TRUE, FALSE and the
// CURRENT_ words are values, not words).
std::optional<std::string> BareWordDefault(std::string_view declared);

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

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pe
