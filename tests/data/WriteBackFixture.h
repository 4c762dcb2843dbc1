// The write-back's tests on real database files: a connection of the test's
// own beside the program's, rows handed over as the dataset hands them, and
// the fixture that opens the program's connection on a playlist file. Shared
// by the tests of the write-back and of the units it rests on (the table's
// key, the declared defaults).
#pragma once

#include "data/PlaylistStatements.h"
#include "data/base/Exceptions.h"
#include "data/engine/ConnectionFixture.h"
#include "data/engine/DriverManager.h"
#include "data/engine/EngineAccess.h"
#include "data/engine/SqliteApi.h"
#include "data/engine/TZConnection.h"
#include "data/rows/ColumnKind.h"
#include "data/rows/PendingRow.h"
#include "data/table/WriteBack.h"
#include "support/StatementLog.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pe::test {

using Value = OwnedCell;
using Values = std::vector<OwnedCell>;

inline Value Null()
{
    return Value{};
}

inline Value Int(std::int64_t value)
{
    return OwnedCell::Integer(value);
}

inline Value Text(std::string value)
{
    return OwnedCell::Text(std::move(value));
}

inline Value Blob(std::string value)
{
    return OwnedCell::Blob(std::move(value));
}

inline bool SameValue(const Value& a, const Value& b)
{
    return a.type == b.type && a.integer == b.integer && a.real == b.real && a.bytes == b.bytes;
}

inline bool SameRow(const Values& a, const Values& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameValue);
}

// A connection of the test's own (SQLite linked directly).
struct Db {
    sqlite3* db = nullptr;
    explicit Db(const std::string& path)
    {
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path);
    }
    ~Db() { sqlite3_close(db); }
};

inline std::string OrEmpty(const char* text)
{
    return text ? text : "";
}

// The result columns of a query, as the engine describes them.
inline std::vector<ResultColumn> ColumnsOf(const std::string& path, const std::string& sql)
{
    Db db(path);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db.db));
    std::vector<ResultColumn> columns;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        ResultColumn c;
        c.label = OrEmpty(sqlite3_column_name(stmt, i));
        c.originName = OrEmpty(sqlite3_column_origin_name(stmt, i));
        c.tableName = OrEmpty(sqlite3_column_table_name(stmt, i));
        c.databaseName = OrEmpty(sqlite3_column_database_name(stmt, i));
        c.type = ColumnTypeFromDeclaredType(OrEmpty(sqlite3_column_decltype(stmt, i)));
        columns.push_back(std::move(c));
    }
    sqlite3_finalize(stmt);
    return columns;
}

// Every row of a query with its values' storage classes.
inline std::vector<Values> ReadRows(const std::string& path, const std::string& sql)
{
    Db db(path);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db.db));
    std::vector<Values> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        Values row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_NULL:
                row.push_back(Null());
                break;
            case SQLITE_INTEGER:
                row.push_back(Int(sqlite3_column_int64(stmt, i)));
                break;
            case SQLITE_FLOAT:
                row.push_back(OwnedCell::Real(sqlite3_column_double(stmt, i)));
                break;
            case SQLITE_TEXT: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                row.push_back(
                    Text(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)))));
                break;
            }
            default: {
                const void* data = sqlite3_column_blob(stmt, i);
                row.push_back(Blob(std::string(static_cast<const char*>(data),
                                               static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)))));
            }
            }
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return rows;
}

inline Values RowWithId(const std::string& path, int id)
{
    auto rows = ReadRows(path, "SELECT * FROM PLIst WHERE PLID=" + std::to_string(id));
    if (rows.size() != 1)
        throw std::runtime_error("no single row with PLID " + std::to_string(id));
    return rows[0];
}

// Statements prepared on a handle right now.
inline std::set<sqlite3_stmt*> PreparedOn(sqlite3* handle)
{
    std::set<sqlite3_stmt*> statements;
    for (sqlite3_stmt* s = sqlite3_next_stmt(handle, nullptr); s; s = sqlite3_next_stmt(handle, s))
        statements.insert(s);
    return statements;
}

inline std::vector<bool> Rewritten(std::initializer_list<int> columns, std::size_t count = 11)
{
    std::vector<bool> flags(count, false);
    for (int c : columns)
        flags[static_cast<std::size_t>(c)] = true;
    return flags;
}

inline std::vector<std::string> Without(const std::vector<std::string>& texts, std::string_view prefix)
{
    std::vector<std::string> kept;
    for (const std::string& t : texts)
        if (t.rfind(prefix, 0) != 0)
            kept.push_back(t);
    return kept;
}

// Hands rows to a write-back the way the dataset does: as the record of a
// pending change over the row as read.
class Writer {
public:
    Writer(TZConnection& connection, std::vector<ResultColumn> columns, std::string owner = {})
        : layout_(KindsOf(columns)), writeBack_(connection, std::move(columns), std::move(owner))
    {
    }

    // An edit of the row read as old; the columns marked rewritten were set
    // to their values in edited.
    bool Update(const Values& old, const Values& edited, const std::vector<bool>& rewritten)
    {
        PendingRow row = PendingRow::ForUpdate(layout_, Stored(old));
        for (std::size_t c = 0; c < edited.size() && c < rewritten.size(); ++c)
            if (rewritten[c])
                row.Set(static_cast<int>(c), edited[c]);
        return writeBack_.Update(row);
    }

    // A new row with the values of added; afterwards added holds what the
    // record holds, written or not.
    void Insert(Values& added)
    {
        PendingRow row = PendingRow::ForInsert(layout_);
        for (std::size_t c = 0; c < added.size(); ++c)
            if (!added[c].View().IsNull())
                row.Set(static_cast<int>(c), added[c]);
        struct CopyBack {
            PendingRow& row;
            Values& added;
            ~CopyBack()
            {
                for (std::size_t c = 0; c < added.size(); ++c)
                    added[c] = OwnedCell::FromView(row.Value(static_cast<int>(c)));
            }
        } copyBack{row, added};
        writeBack_.Insert(row);
    }

    void Delete(const Values& old) { writeBack_.Delete(PendingRow::ForDelete(layout_, Stored(old))); }

    const RowLayout& Layout() const { return layout_; }

private:
    static RowLayout KindsOf(const std::vector<ResultColumn>& columns)
    {
        std::vector<ColumnKind> kinds;
        for (const ResultColumn& column : columns)
            kinds.push_back(column.type.kind);
        return RowLayout(std::move(kinds));
    }

    // The row as the row store holds a row read from the file.
    RowRef Stored(const Values& values) const
    {
        RowBuilder builder(layout_);
        for (std::size_t c = 0; c < values.size(); ++c)
            builder.SetCell(static_cast<int>(c), values[c].View());
        return builder.Build(1);
    }

    RowLayout layout_;
    WriteBack writeBack_;
};

class WriteBackTest : public ::testing::Test {
protected:
    // Opens the program's connection on a file made by schemaSql (the
    // playlist with three rows when empty).
    void Open(const std::string& schemaSql = "")
    {
        if (schemaSql.empty())
            test::CreatePlaylist(path, 3);
        else
            ExecSql(path, schemaSql);
        OpenConnection(connection, path);
        log = std::make_unique<test::StatementLog>(connection);
        ASSERT_TRUE(log->Available());
        writeBack = std::make_unique<Writer>(connection, ColumnsOf(path, "SELECT * FROM PLIst"));
    }

    void TearDown() override
    {
        writeBack.reset();
        log.reset();
    }

    bool InAutocommit() { return sqlite3_get_autocommit(EngineAccess::Handle(connection)) != 0; }

    // The message of the exception a write throws.
    template <typename Write> std::string FailureOf(Write write)
    {
        try {
            write();
        } catch (const EZSQLException& e) {
            return e.Message();
        }
        return "(no error)";
    }

    TempDir dir;
    std::string path = dir.File("playlist.db");
    TZConnection connection{nullptr};
    std::unique_ptr<test::StatementLog> log;
    std::unique_ptr<Writer> writeBack;
};

}  // namespace pe::test
