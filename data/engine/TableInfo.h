// The one reader of a table's definition (PRAGMA table_info), used by the
// connection, which keeps the rows while connected together with the schema
// cookie they were read under, and by the write-back, which reads the
// primary key once more as it forms the key of its WHERE clauses and checks
// the cookie before every write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pe {

class Statement;
class TZConnection;

// One row of PRAGMA table_info.
struct TableColumnInfo {
    std::string name;
    std::string declaredType;
    bool notNull = false;
    std::optional<std::string> defaultText;  // dflt_value as declared
    int pk = 0;                              // position in the primary key, 0 if none
    bool operator==(const TableColumnInfo&) const = default;
};

// "PRAGMA " + the quoted database name and "." (when there is one) + pragma
// + "(" + the table name as a quoted text + ")".
std::string TablePragmaText(const std::string& database, const char* pragma, const std::string& table);

// Runs the PRAGMA table_info text and gives its rows in order. An engine
// error throws through the connection's result-code check.
std::vector<TableColumnInfo> ReadTableInfo(TZConnection& connection, const std::string& sql);

// "PRAGMA " + the quoted database name and "." (when there is one) +
// "schema_version": the engine's schema cookie of that database, which
// every change of a table, index, view or trigger definition in it moves
// on (and which nothing else changes).
std::string SchemaVersionText(const std::string& database);

// Reads the schema cookie with the statement of SchemaVersionText (which
// is reset again); the engine giving none throws EZSQLException.
std::int64_t ReadSchemaVersion(Statement& cookie);

// A table's definition with the schema cookie of its database, both read
// in one read transaction of the engine, so that the cookie names exactly
// the definition read.
struct TableDefinition {
    std::vector<TableColumnInfo> columns;
    std::int64_t schemaVersion = 0;

    // Whether two readings describe the same table (the cookies aside):
    // the same columns in the same order, with the same declared types,
    // NOT NULL, defaults and key positions.
    bool SameTableAs(const TableDefinition& other) const { return columns == other.columns; }
};

// Reads the cookie and then PRAGMA table_info of the table, in one read
// transaction (the cookie's statement held at its row). An engine error
// throws through the connection's result-code check.
TableDefinition ReadTableDefinition(TZConnection& connection, const std::string& database,
                                    const std::string& table);

}  // namespace pe
