// The write-back on real database files: the statement texts that reach the
// engine, the values that land in the file (read back with a second
// connection), the one-row check with its savepoint, and the failures.
#include "data/engine/EngineAccess.h"
#include "data/table/WriteBack.h"

#include "data/WriteBackFixture.h"

#include "data/base/Exceptions.h"
#include "data/base/QuoteIdentifier.h"
#include "data/engine/DriverManager.h"
#include "data/engine/SqliteApi.h"
#include "data/engine/TZConnection.h"
#include "data/rows/ColumnKind.h"
#include "data/table/Defaults.h"
#include "support/ReadOnlyFolder.h"
#include "support/StatementLog.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <set>
#include <stdexcept>

namespace pe {
namespace {

using namespace test;

// ---------------------------------------------------------------------------
// UPDATE

TEST_F(WriteBackTest, TitleChangeSendsOneColumnUpdateInsideSavepoint)
{
    Open();
    auto old = RowWithId(path, 2);
    auto edited = old;
    edited[1] = Text("New title");
    EXPECT_TRUE(writeBack->Update(old, edited, Rewritten({1})));

    // The definition with its schema cookie, the key, then the write with
    // the cookie checked inside the savepoint.
    const std::vector<std::string> expected = {
        "PRAGMA main.schema_version", "PRAGMA main.table_info('PLIst')", "PRAGMA main. table_info('PLIst')",
        "SAVEPOINT writeback",        "PRAGMA main.schema_version",      kTitleUpdate,
        "RELEASE writeback"};
    EXPECT_EQ(log->Statements(), expected);
    EXPECT_EQ(QuerySql(path, "SELECT PLID, ATitel FROM PLIst ORDER BY PLID"),
              (Rows{{"1", "Title 1"}, {"2", "New title"}, {"3", "Title 3"}}));
    EXPECT_TRUE(InAutocommit());
}

TEST_F(WriteBackTest, NothingIsSentWhenNoValueDiffers)
{
    Open();
    auto old = RowWithId(path, 1);
    auto same = old;
    // Re-typed with the same content.
    EXPECT_FALSE(writeBack->Update(old, same, Rewritten({0, 1, 2, 3})));
    // Not rewritten since read: unchanged without comparing, even if the
    // caller's copy differs.
    auto other = old;
    other[1] = Text("something else");
    EXPECT_FALSE(writeBack->Update(old, other, Rewritten({})));
    EXPECT_TRUE(log->Statements().empty());
    EXPECT_EQ(QuerySql(path, "SELECT ATitel FROM PLIst WHERE PLID=1"), (Rows{{"Title 1"}}));
}

TEST_F(WriteBackTest, OnlyChangedColumnsAreSet)
{
    Open();
    auto old = RowWithId(path, 3);
    auto edited = old;
    edited[1] = Text("T");
    edited[2] = old[2];      // rewritten, same content
    edited[6] = Text("f2");  // NULL -> value
    edited[9] = Null();      // NULL -> NULL
    EXPECT_TRUE(writeBack->Update(old, edited, Rewritten({1, 2, 6, 9})));
    EXPECT_EQ(Without(log->Statements(), "PRAGMA").at(1),
              "UPDATE OR ABORT main.\"PLIst\" SET \"ATitel\"=?,\"Af2\"=? WHERE \"PLID\"=?");
    EXPECT_EQ(QuerySql(path, "SELECT ATitel, APfad, Af2 FROM PLIst WHERE PLID=3"),
              (Rows{{"T", "/music/3.mp3", "f2"}}));
}

TEST_F(WriteBackTest, ChangedKeyIsSetAndTheRowFoundByItsOldValue)
{
    Open();
    auto old = RowWithId(path, 2);
    auto edited = old;
    edited[0] = Int(20);
    EXPECT_TRUE(writeBack->Update(old, edited, Rewritten({0})));
    EXPECT_EQ(Without(log->Statements(), "PRAGMA").at(1),
              "UPDATE OR ABORT main.\"PLIst\" SET \"PLID\"=? WHERE \"PLID\"=?");
}

TEST_F(WriteBackTest, ClearedTextBecomesNull)
{
    Open();
    auto old = RowWithId(path, 1);
    auto edited = old;
    edited[2] = Null();
    EXPECT_TRUE(writeBack->Update(old, edited, Rewritten({2})));
    EXPECT_EQ(QuerySql(path, "SELECT typeof(APfad) FROM PLIst WHERE PLID=1"), (Rows{{"null"}}));
}

TEST_F(WriteBackTest, NumbersAndRawBytesKeepTheirValue)
{
    ExecSql(path, "CREATE TABLE Scores (id INTEGER PRIMARY KEY, score REAL, data BLOB);"
                  "INSERT INTO Scores VALUES (1, 1.0, X'00');");
    OpenConnection(connection, path);
    Writer scores(connection, ColumnsOf(path, "SELECT * FROM Scores"));
    Values old = {Int(1), OwnedCell::Real(1.0), Blob(std::string("\0", 1))};
    auto edited = old;
    edited[1].real = -2.125e-3;
    edited[2].bytes = std::string("\0\x01\xff\0", 4);
    EXPECT_TRUE(scores.Update(old, edited, {false, true, true}));
    EXPECT_EQ(QuerySql(path, "SELECT typeof(score), score = -2.125e-3, data FROM Scores"),
              (Rows{{"real", "1", std::string("\0\x01\xff\0", 4)}}));
}

TEST_F(WriteBackTest, StatementsArePreparedOncePerTextAndReused)
{
    Open();
    auto first = RowWithId(path, 1);
    auto edited = first;
    edited[1] = Text("a");
    writeBack->Update(first, edited, Rewritten({1}));
    Values added(11);
    writeBack->Insert(added);
    writeBack->Delete(RowWithId(path, 3));
    const std::set<sqlite3_stmt*> afterFirstRound = PreparedOn(EngineAccess::Handle(connection));

    log->Clear();
    for (int round = 0; round < 3; ++round) {
        auto row = RowWithId(path, 2);
        auto changed = row;
        changed[1] = Text("b" + std::to_string(round));
        writeBack->Update(row, changed, Rewritten({1}));
        Values another(11);
        writeBack->Insert(another);
        writeBack->Delete(another);
    }
    EXPECT_EQ(PreparedOn(EngineAccess::Handle(connection)), afterFirstRound);
    // The three writes, the savepoint statements (its ROLLBACK prepared
    // before anything is written) and the schema cookie's, nothing else.
    EXPECT_EQ(afterFirstRound.size(), 8u);
    const auto& sent = log->Statements();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), kTitleUpdate), 3);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), kInsert), 3);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), kDelete), 3);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "SAVEPOINT writeback"), 9);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "RELEASE writeback"), 9);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "PRAGMA main.schema_version"), 9);
    EXPECT_EQ(sent.size(), 36u) << "no PRAGMA after the first write but the schema cookie's";
}

TEST_F(WriteBackTest, QuotesInTheTableNameAreEscaped)
{
    ExecSql(path, "CREATE TABLE \"it's \"\"mine\"\"\" (id INTEGER PRIMARY KEY, t TEXT);"
                  "INSERT INTO \"it's \"\"mine\"\"\" VALUES (1, 'a');");
    OpenConnection(connection, path);
    test::StatementLog statements(connection);
    Writer write(connection, ColumnsOf(path, "SELECT * FROM \"it's \"\"mine\"\"\""));
    Values old = {Int(1), Text("a")};
    Values edited = {Int(1), Text("b")};
    EXPECT_TRUE(write.Update(old, edited, {false, true}));
    EXPECT_EQ(
        statements.Statements(),
        (std::vector<std::string>{
            "PRAGMA main.schema_version", "PRAGMA main.table_info('it''s \"mine\"')",
            "PRAGMA main. table_info('it''s \"mine\"')", "SAVEPOINT writeback", "PRAGMA main.schema_version",
            "UPDATE OR ABORT main.\"it's \"\"mine\"\"\" SET t=? WHERE id=?", "RELEASE writeback"}));
    EXPECT_EQ(QuerySql(path, "SELECT t FROM \"it's \"\"mine\"\"\""), (Rows{{"b"}}));
}

// ---------------------------------------------------------------------------
// INSERT

TEST_F(WriteBackTest, InsertBindsEveryColumnAndReadsTheEngineKeyBack)
{
    Open();
    Values added(11);
    added[1] = Text("Fresh");
    writeBack->Insert(added);
    EXPECT_EQ(Without(log->Statements(), "PRAGMA"),
              (std::vector<std::string>{"SAVEPOINT writeback", kInsert, "RELEASE writeback"}));
    ASSERT_EQ(added[0].type, CellView::Type::Integer);
    EXPECT_EQ(added[0].integer, 4);
    EXPECT_EQ(QuerySql(path, "SELECT PLID, ATitel, APfad FROM PLIst WHERE PLID=4"),
              (Rows{{"4", "Fresh", std::nullopt}}));

    // A second edit of the new row updates the stored row.
    auto edited = added;
    edited[1] = Text("Fresher");
    EXPECT_TRUE(writeBack->Update(added, edited, Rewritten({1})));
    EXPECT_EQ(QuerySql(path, "SELECT ATitel FROM PLIst WHERE PLID=4"), (Rows{{"Fresher"}}));
    EXPECT_EQ(QuerySql(path, "SELECT count(*) FROM PLIst"), (Rows{{"4"}}));
}

TEST_F(WriteBackTest, InsertWithZeroKeyKeepsTheStoredKey)
{
    Open();
    Values added(11);
    added[0] = Int(0);
    writeBack->Insert(added);
    // An explicit 0 is stored as 0, which is also what the engine reports.
    EXPECT_EQ(added[0].integer, 0);
    EXPECT_EQ(QuerySql(path, "SELECT count(*) FROM PLIst WHERE PLID=0"), (Rows{{"1"}}));
}

// ---------------------------------------------------------------------------
// The one-row check and the savepoint

TEST_F(WriteBackTest, RepeatedKeyWithoutPrimaryKeyIsUndoneInsideTheSavepoint)
{
    Open(std::string(kNoKeySchema) +
         "INSERT INTO PLIst (PLID, ATitel) VALUES (5, 'first'), (5, 'second'), (6, 'other');");
    auto rows = ReadRows(path, "SELECT * FROM PLIst WHERE PLID=5");
    auto edited = rows[0];
    edited[1] = Text("overwritten");
    EXPECT_THROW(writeBack->Update(rows[0], edited, Rewritten({1})), EZSQLException);
    EXPECT_THROW(writeBack->Delete(rows[0]), EZSQLException);
    // Each write is undone inside its savepoint; the transaction is never
    // rolled back as a whole.
    EXPECT_EQ(std::count(log->Statements().begin(), log->Statements().end(), "ROLLBACK TO writeback"), 2);
    EXPECT_EQ(std::count(log->Statements().begin(), log->Statements().end(), "ROLLBACK"), 0);
}

TEST_F(WriteBackTest, LockedFileAtCommitFailsAndLeavesNoTransactionOpen)
{
    Open();
    auto old = RowWithId(path, 1);
    auto edited = old;
    edited[1] = Text("blocked");
    {
        // Another process reading the file keeps the change from being
        // committed.
        Db reader(path);
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(reader.db, "SELECT * FROM PLIst", -1, &stmt, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        EXPECT_EQ(FailureOf([&] { writeBack->Update(old, edited, Rewritten({1})); }),
                  "SQL Error: " + std::string(sqlite3_errstr(SQLITE_BUSY)));
        EXPECT_TRUE(InAutocommit());
        sqlite3_finalize(stmt);
    }
    EXPECT_EQ(QuerySql(path, "SELECT ATitel FROM PLIst WHERE PLID=1"), (Rows{{"Title 1"}}));

    // The next write is committed at once, and survives closing.
    EXPECT_TRUE(writeBack->Update(old, edited, Rewritten({1})));
    EXPECT_EQ(QuerySql(path, "SELECT ATitel FROM PLIst WHERE PLID=1"), (Rows{{"blocked"}}));
    writeBack.reset();
    connection.Disconnect();
    EXPECT_EQ(QuerySql(path, "SELECT ATitel FROM PLIst WHERE PLID=1"), (Rows{{"blocked"}}));
}

TEST_F(WriteBackTest, WritesLeaveTheOpenQueryReadable)
{
    test::CreatePlaylist(path, 5);
    OpenConnection(connection, path);
    Writer rows(connection, ColumnsOf(path, "SELECT * FROM PLIst"));
    auto gone = RowWithId(path, 5);
    ExecSql(path, "DELETE FROM PLIst WHERE PLID=5;");
    // The query's own statement, half read, as while the grid shows rows.
    sqlite3_stmt* query = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(EngineAccess::Handle(connection), "SELECT PLID FROM PLIst", -1, &query, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
    ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);

    auto old = RowWithId(path, 1);
    auto edited = old;
    edited[1] = Text("while reading");
    EXPECT_TRUE(rows.Update(old, edited, Rewritten({1})));
    EXPECT_THROW(rows.Delete(gone), EZSQLException);

    std::vector<int> rest;
    while (sqlite3_step(query) == SQLITE_ROW)
        rest.push_back(sqlite3_column_int(query, 0));
    sqlite3_finalize(query);
    EXPECT_EQ(rest, (std::vector<int>{3, 4}));
    EXPECT_TRUE(InAutocommit());
    EXPECT_EQ(QuerySql(path, "SELECT ATitel FROM PLIst WHERE PLID=1"), (Rows{{"while reading"}}));
}

// ---------------------------------------------------------------------------
// The table's definition changed by another program

// What another program does while the window is open: the table rebuilt
// with PLID no longer the row id, and other rows in it.
constexpr const char* kRebuild =
    "DROP TABLE PLIst; CREATE TABLE PLIst (PLID INTEGER, ATitel TEXT, APfad TEXT, ARegist TEXT, AOpenv TEXT, "
    "Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT);"
    "INSERT INTO PLIst (PLID, ATitel) VALUES (1, 'a'), (2, 'b'), (4, 'four');";
const Rows kRebuiltRows = {{"1", "a"}, {"2", "b"}, {"4", "four"}};

std::string DefinitionChanged(const std::string& owner)
{
    return owner + " : Another program changed the database's table definitions after table \"PLIst\" was "
                   "read; nothing was written. Restart the program to edit the table as it is now";
}

TEST_F(WriteBackTest, DefinitionChangedSinceReadRefusesEveryWriteAndWritesNothing)
{
    Open();
    Writer owned(connection, ColumnsOf(path, "SELECT * FROM PLIst"), "ZQuery1");
    // A first write reads the definition and forms the key and statements.
    auto old = RowWithId(path, 1);
    auto edited = old;
    edited[1] = Text("before");
    EXPECT_TRUE(owned.Update(old, edited, Rewritten({1})));
    Values first(11);
    first[1] = Text("first new");
    owned.Insert(first);
    ASSERT_EQ(first[0].integer, 4);

    ExecSql(path, kRebuild);
    log->Clear();
    auto message = [](const std::function<void()>& write) {
        try {
            write();
        } catch (const EDatabaseError& e) {
            return e.Message();
        } catch (const Exception& e) {
            return std::string("other error: ") + e.Message();
        }
        return std::string("written");
    };
    auto row2 = edited;
    row2[0] = Int(2);
    auto typed = row2;
    typed[1] = Text("typed");
    EXPECT_EQ(message([&] { owned.Update(row2, typed, Rewritten({1})); }), DefinitionChanged("ZQuery1"));
    // The user's new row without PLID: no key is made up for it, and it is
    // left as handed in.
    Values added(11);
    added[1] = Text("new");
    EXPECT_EQ(message([&] { owned.Insert(added); }), DefinitionChanged("ZQuery1"));
    EXPECT_TRUE(added[0].View().IsNull());
    EXPECT_TRUE(SameValue(added[1], Text("new")));
    EXPECT_EQ(message([&] { owned.Delete(row2); }), DefinitionChanged("ZQuery1"));
    // Without an owner the message stands alone.
    EXPECT_EQ(message([&] { writeBack->Delete(row2); }),
              DefinitionChanged("").substr(std::string(" : ").size()));

    // Each write stopped at the check inside its savepoint (the moved
    // cookie has the definition read again there).
    for (const std::string& sql : log->Statements())
        EXPECT_TRUE(sql.rfind("SAVEPOINT", 0) == 0 || sql == "PRAGMA main.schema_version" ||
                    sql == "PRAGMA main.table_info('PLIst')" || sql.rfind("ROLLBACK TO", 0) == 0 ||
                    sql.rfind("RELEASE", 0) == 0 || sql.rfind("PRAGMA main. table_info", 0) == 0)
            << sql;
    EXPECT_TRUE(InAutocommit());
    EXPECT_EQ(QuerySql(path, "SELECT PLID, ATitel FROM PLIst"), kRebuiltRows);
}

TEST_F(WriteBackTest, DefinitionChangedBeforeTheFirstWriteIsFoundToo)
{
    // The definition is read at the first write here, but the kept one of
    // the connection is older: it was read when the rows were.
    Open();
    connection.TableInfo("main", "PLIst");
    ExecSql(path, kRebuild);
    Values added(11);
    added[1] = Text("new");
    EXPECT_THROW(writeBack->Insert(added), EDatabaseError);
    EXPECT_TRUE(added[0].View().IsNull());
    EXPECT_EQ(QuerySql(path, "SELECT PLID, ATitel FROM PLIst"), kRebuiltRows);
}

struct Race {
    sqlite3* other = nullptr;
    bool started = false;
    int result = -1;  // of the other program's change
};

// Runs the other program's change once, as the write statement starts:
// after the cookie was checked inside the savepoint.
int ChangeAsTheWriteStarts(unsigned, void* context, void* statement, void*)
{
    auto* race = static_cast<Race*>(context);
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (!race->started && sql && std::strncmp(sql, "UPDATE", 6) == 0) {
        race->started = true;
        race->result = sqlite3_exec(race->other, kRebuild, nullptr, nullptr, nullptr);
    }
    return 0;
}

// The check and the write are one step for every other program: while the
// savepoint holds what the check read, the engine either keeps another
// program's change of the definition out until the write is done (a
// rollback journal: the other commit fails while the read lock stands) or
// fails the write (a write-ahead log: a snapshot overtaken by another commit
// cannot write). The write never lands on the rebuilt table.
TEST(DefinitionRaceTest, ChangeAsTheWriteStartsNeverTakesTheWrite)
{
    for (const char* journal : {"DELETE", "WAL"}) {
        SCOPED_TRACE(journal);
        TempDir dir;
        const std::string path = dir.File("playlist.db");
        test::CreatePlaylist(path, 3);
        ExecSql(path, std::string("PRAGMA journal_mode = ") + journal + ";");
        TZConnection connection{nullptr};
        OpenConnection(connection, path);
        Writer writer(connection, ColumnsOf(path, "SELECT * FROM PLIst"));
        Db other(path);
        Race race{other.db};
        const SqliteApi& api = EngineAccess::Api(connection);
        ASSERT_NE(api.trace_v2, nullptr);
        api.trace_v2(EngineAccess::Handle(connection), SQLITE_TRACE_STMT, ChangeAsTheWriteStarts, &race);

        auto old = RowWithId(path, 2);
        auto edited = old;
        edited[1] = Text("typed");
        std::string error;
        try {
            writer.Update(old, edited, Rewritten({1}));
        } catch (const Exception& e) {
            error = e.Message();
        }
        api.trace_v2(EngineAccess::Handle(connection), 0, nullptr, nullptr);
        ASSERT_TRUE(race.started);
        EXPECT_TRUE(sqlite3_get_autocommit(EngineAccess::Handle(connection)) != 0);
        if (race.result == SQLITE_OK) {
            // The other program's table, untouched by the write.
            EXPECT_EQ(error, "SQL Error: " + std::string(sqlite3_errstr(SQLITE_BUSY)));
            EXPECT_EQ(QuerySql(path, "SELECT PLID, ATitel FROM PLIst"), kRebuiltRows);
        } else {
            // The other program was kept out; the write went to the table it
            // was made for.
            EXPECT_EQ(race.result, SQLITE_BUSY);
            EXPECT_EQ(error, "");
            EXPECT_EQ(QuerySql(path, "SELECT PLID, ATitel FROM PLIst ORDER BY PLID"),
                      (Rows{{"1", "Title 1"}, {"2", "typed"}, {"3", "Title 3"}}));
            EXPECT_EQ(QuerySql(path, "SELECT pk FROM pragma_table_info('PLIst') WHERE name = 'PLID'"),
                      (Rows{{"1"}}));
        }
        EXPECT_EQ(race.result == SQLITE_OK, std::string(journal) == "WAL");
    }
}

// ---------------------------------------------------------------------------
// The table reference

TEST_F(WriteBackTest, ColumnsWithoutOneTableCannotBeWritten)
{
    Open();
    struct Case {
        const char* query;
        const char* message;
    };
    ExecSql(path, "CREATE TABLE Other (x INTEGER PRIMARY KEY, y TEXT); INSERT INTO Other VALUES (1, 'y');");
    const Case cases[] = {
        {"SELECT 1 AS PLID, 'a' AS ATitel", "Cannot update this query type"},
        {"SELECT PLID, y FROM PLIst, Other", "Cannot update a complex query with more then one table"},
    };
    for (const Case& c : cases) {
        Writer write(connection, ColumnsOf(path, c.query));
        Values old = {Int(1), Text("a")};
        Values edited = {Int(1), Text("b")};
        EXPECT_EQ(FailureOf([&] { write.Update(old, edited, {true, true}); }), c.message) << c.query;
        EXPECT_EQ(FailureOf([&] { write.Delete(old); }), c.message) << c.query;
        EXPECT_EQ(FailureOf([&] { write.Insert(edited); }), c.message) << c.query;
    }
    EXPECT_EQ(QuerySql(path, "SELECT count(*) FROM PLIst"), (Rows{{"3"}}));
}

}  // namespace
}  // namespace pe
