// The one reader of a table's definition (PRAGMA table_info), used by the
// connection, which keeps the rows while connected, and by the write-back,
// which reads the primary key once more as it forms the key of its WHERE
// clauses.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pe {

class TZConnection;

// One row of PRAGMA table_info.
struct TableColumnInfo {
    std::string name;
    std::string declaredType;
    bool notNull = false;
    std::optional<std::string> defaultText;  // dflt_value as declared
    int pk = 0;                              // position in the primary key, 0 if none
};

// "PRAGMA " + the quoted database name and "." (when there is one) + pragma
// + "(" + the table name as a quoted text + ")".
std::string TablePragmaText(const std::string& database, const char* pragma, const std::string& table);

// Runs the PRAGMA table_info text and gives its rows in order. An engine
// error throws through the connection's result-code check.
std::vector<TableColumnInfo> ReadTableInfo(TZConnection& connection, const std::string& sql);

}  // namespace pe
