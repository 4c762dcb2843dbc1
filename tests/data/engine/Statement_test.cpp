/*
 * Checks the life of a prepared statement: stepping through rows, failing, being reset and running
 * again, and reading column values. Each test gets a new file with three rows through
 * ConnectedTest, and most of them use one Statement several times, because the rule under test is
 * that a finished, failed or abandoned run leaves it ready for the next. Ids steps to the end and
 * so shows where a run began. Checks on the file itself go through a second connection.
 */
#include "data/engine/Statement.h"

#include "data/base/Exceptions.h"
#include "data/engine/ConnectionFixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pe {
namespace {

using namespace std::string_view_literals;

class StatementTest : public test::ConnectedTest {
protected:
    // The ids 1, 2 and 3 are what the tests count on: id 1 collides in the constraint case, and id
    // 4 is free for a new row.
    void SetUp() override
    {
        Connect("statement.db", "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT);"
                                "INSERT INTO t VALUES (1, 'one'), (2, 'two'), (3, 'three');");
    }

    // The first column of every row the statement gives, read by stepping.
    static std::vector<std::int64_t> Ids(Statement& statement)
    {
        // Stops when Step returns false. A statement left in the middle of its rows would give a
        // shorter list, which is how callers notice a missing reset.
        std::vector<std::int64_t> ids;
        while (statement.Step())
            ids.push_back(statement.Value(0).Integer());
        return ids;
    }
};

TEST_F(StatementTest, StepGivesEachRowThenDoneAndStartsAfreshAfterIt)
{
    struct Case {
        const char* sql;
        std::vector<std::int64_t> ids;
    };
    // The last two cases give no row for different reasons, a condition that matches nothing and a
    // statement that returns no columns. Step answers false at once for both.
    const Case cases[] = {
        {"SELECT id FROM t ORDER BY id", {1, 2, 3}},
        {"SELECT id FROM t WHERE id = 2", {2}},
        {"SELECT id FROM t WHERE id > 3", {}},
        {"UPDATE t SET v = v WHERE id = 1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        Statement statement(*connection_, c.sql);
        EXPECT_EQ(Ids(statement), c.ids);
        // Done resets it: the next run gives the same rows from the first.
        EXPECT_EQ(Ids(statement), c.ids);
    }
}

TEST_F(StatementTest, AnEngineErrorThrowsWithItsResultCodeAndLeavesTheStatementReady)
{
    struct Case {
        const char* what;
        const char* sql;
        int rowsBefore;  // rows Step gives before the error
        int code;
        std::string message;
    };
    // The first expression is the smallest 64-bit integer, whose absolute value does not fit, so
    // abs fails before any row. In the JSON case id 1 gives '1', which is valid, and id 2 gives
    // '{', which is not, so one row arrives before the error.
    const Case cases[] = {
        {"arithmetic error", "SELECT abs(-9223372036854775807 - 1)", 0, SQLITE_ERROR,
         "SQL Error: SQL logic error"},
        {"constraint", "INSERT INTO t VALUES (1, 'again')", 0, SQLITE_CONSTRAINT,
         "SQL Error: constraint failed"},
        {"malformed JSON in the second row",
         "SELECT json(CASE id WHEN 2 THEN '{' ELSE '1' END) FROM t ORDER BY id", 1, SQLITE_ERROR,
         "SQL Error: SQL logic error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Statement statement(*connection_, c.sql);
        // Both runs use the same statement. The second gets the same error from its start, which
        // shows that the first failure did not leave the statement halfway.
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run == 0 ? "Step" : "ExecuteOnce, after the failed steps");
            int rows = 0;
            try {
                if (run == 0) {
                    while (statement.Step())
                        ++rows;
                } else {
                    statement.ExecuteOnce();
                }
                ADD_FAILURE() << "no error";
            } catch (const EZSQLException& error) {
                EXPECT_EQ(error.ErrorCode(), c.code);
                EXPECT_EQ(error.Message(), c.message);
            }
            // ExecuteOnce does not report rows, so the count has a meaning for the stepping run
            // only.
            if (run == 0) {
                EXPECT_EQ(rows, c.rowsBefore);
            }
        }
        // Reset after each error: the same code again, without a throw.
        EXPECT_EQ(statement.TryExecuteOnce(), c.code);
    }
}

TEST_F(StatementTest, AStatementThatFailedRunsAgainOnceTheCauseIsGone)
{
    Statement insert(*connection_, "INSERT INTO t VALUES (4, 'four')");
    insert.ExecuteOnce();
    EXPECT_THROW(insert.ExecuteOnce(), EZSQLException);
    // The temporary Statement is destroyed at the end of this line, and it frees the id that made
    // the second insert fail.
    Statement(*connection_, "DELETE FROM t WHERE id = 4").ExecuteOnce();
    EXPECT_NO_THROW(insert.ExecuteOnce());
    // Read from the file by path, not through connection_, so the row has to be committed.
    EXPECT_EQ(test::QuerySql(path_, "SELECT v FROM t WHERE id = 4"), (test::Rows{{"four"}}));
}

TEST_F(StatementTest, ValuesComeWithTheirStorageClassAndAllTheirBytes)
{
    struct Case {
        const char* what;
        const char* expression;
        int storageClass;
        std::string_view text;  // Text(): the value's bytes, or the engine's text of a number
        std::string_view blob;  // Blob()
    };
    // The sv literals keep their zero bytes: "a\0b\0"sv is four bytes long, whereas a plain C
    // string would end after the a.
    const Case cases[] = {
        {"integer", "-9223372036854775807 - 1", SQLITE_INTEGER, "-9223372036854775808"sv,
         "-9223372036854775808"sv},
        {"real", "1.5", SQLITE_FLOAT, "1.5"sv, "1.5"sv},
        {"text with zero bytes", "'a' || char(0) || 'b' || char(0)", SQLITE_TEXT, "a\0b\0"sv, "a\0b\0"sv},
        {"empty text", "''", SQLITE_TEXT, ""sv, ""sv},
        {"blob with zero bytes", "x'00ff0041'", SQLITE_BLOB, "\0\xff\0A"sv, "\0\xff\0A"sv},
        {"empty blob", "x''", SQLITE_BLOB, ""sv, ""sv},
        {"NULL", "NULL", SQLITE_NULL, ""sv, ""sv},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The expression is selected twice so that each reading gets an untouched value. Reading a
        // number as text can convert the column in place, which would disturb a second reading of
        // the same column.
        Statement statement(*connection_, std::string("SELECT ") + c.expression + ", " + c.expression);
        ASSERT_TRUE(statement.Step());
        ASSERT_EQ(statement.ColumnCount(), 2);
        const ColumnValue value = statement.Value(0);
        EXPECT_EQ(static_cast<int>(value.Class()), c.storageClass);
        if (c.storageClass == SQLITE_INTEGER) {
            EXPECT_EQ(value.Integer(), INT64_MIN);
        } else if (c.storageClass == SQLITE_FLOAT) {
            EXPECT_EQ(value.Real(), 1.5);
        }
        const std::string_view text = value.Text();
        // The engine gives a null pointer for NULL and for an empty BLOB. The view must still have
        // a non-null pointer, so that callers can hand it on with length 0.
        EXPECT_NE(text.data(), nullptr);
        EXPECT_EQ(text, c.text);
        // The other copy of the value, read as a BLOB without reading its
        // class, through the row.
        const std::string_view blob = statement.Value(1).Blob();
        EXPECT_NE(blob.data(), nullptr);
        EXPECT_EQ(blob, c.blob);
        EXPECT_FALSE(statement.Step());
    }
}

TEST_F(StatementTest, ExecuteOncePassesOverRowsAndLeavesTheStatementAtItsStart)
{
    Statement statement(*connection_, "SELECT id FROM t ORDER BY id");
    statement.ExecuteOnce();
    EXPECT_EQ(Ids(statement), (std::vector<std::int64_t>{1, 2, 3}));
}

TEST_F(StatementTest, AUseThatStopsOnARowLeavesTheStatementReadyWhenItsScopeEnds)
{
    Statement statement(*connection_, "SELECT id FROM t ORDER BY id");
    // The second use sees id 1 again only because the guard of the first reset the statement;
    // otherwise Step would go on to id 2.
    for (int use = 0; use < 2; ++use) {
        SCOPED_TRACE(use);
        // The guard needs a name. An unnamed temporary would be destroyed on this line and reset
        // the statement before the first Step.
        const auto reset = statement.ResetOnExit();
        ASSERT_TRUE(statement.Step());
        EXPECT_EQ(statement.Value(0).Integer(), 1);
    }
    // A use that ends with a throw too.
    try {
        const auto reset = statement.ResetOnExit();
        ASSERT_TRUE(statement.Step());
        ASSERT_TRUE(statement.Step());
        // Thrown while the statement stands on its second row, so the guard has to do its work
        // during unwinding.
        throw EAbort();
    } catch (const EAbort&) {
    }
    EXPECT_EQ(Ids(statement), (std::vector<std::int64_t>{1, 2, 3}));

    // The statement stands on no row once reset: the file's write lock can
    // be taken by another connection (a read left open would hold it off).
    {
        // The inner block ends the guard, and with it the read, before the other connection
        // writes.
        const auto reset = statement.ResetOnExit();
        ASSERT_TRUE(statement.Step());
    }
    EXPECT_NO_THROW(test::ExecSql(path_, "UPDATE t SET v = 'uno' WHERE id = 1"));
}

}  // namespace
}  // namespace pe
