// The one quoting rule for names in SQL text, checked against the engine
// (linked directly): for any non-empty name without a zero byte, preparing
// "SELECT 1 AS " + the quoted name gives one statement, nothing left over,
// and one column named exactly that name; the quoted name also refers to
// that column from an outer query.
#include "FuzzCheck.h"
#include "data/base/QuoteIdentifier.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

sqlite3* Engine()
{
    static sqlite3* db = [] {
        sqlite3* handle = nullptr;
        if (sqlite3_open(":memory:", &handle) != SQLITE_OK)
            pe::fuzz::Broken("no in-memory database");
        return handle;
    }();
    return db;
}

// Prepares sql, which must be one whole statement; returns its statement.
sqlite3_stmt* PrepareWhole(const std::string& sql, const std::string& name)
{
    using pe::fuzz::Broken;
    using pe::fuzz::Escaped;
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(Engine(), sql.c_str(), static_cast<int>(sql.size()), &stmt, &tail);
    if (rc != SQLITE_OK || stmt == nullptr)
        Broken("name " + Escaped(name) + ": " + Escaped(sql) +
               " does not compile: " + sqlite3_errmsg(Engine()));
    if (tail != sql.c_str() + sql.size())
        Broken("name " + Escaped(name) + ": text left after the statement in " + Escaped(sql));
    return stmt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using pe::fuzz::Broken;
    using pe::fuzz::Escaped;
    const std::string name(reinterpret_cast<const char*>(data), size);
    if (name.empty() || name.find('\0') != std::string::npos)
        return 0;
    const std::string quoted = pe::QuoteIdentifier(name);

    sqlite3_stmt* stmt = PrepareWhole("SELECT 1 AS " + quoted, name);
    if (sqlite3_column_count(stmt) != 1)
        Broken("name " + Escaped(name) + ": not one column");
    const char* label = sqlite3_column_name(stmt, 0);
    if (label == nullptr || name != label)
        Broken("name " + Escaped(name) + " quoted as " + Escaped(quoted) + " gives the column " +
               Escaped(label ? label : "(none)"));
    sqlite3_finalize(stmt);

    stmt = PrepareWhole("SELECT " + quoted + " FROM (SELECT 7 AS " + quoted + ")", name);
    if (sqlite3_step(stmt) != SQLITE_ROW || sqlite3_column_int(stmt, 0) != 7)
        Broken("name " + Escaped(name) + " quoted as " + Escaped(quoted) + " does not refer to its column");
    sqlite3_finalize(stmt);
    return 0;
}
