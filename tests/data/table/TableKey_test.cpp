// The table a write finds its row in: the key columns it matches (the
// primary key, or every column that can be compared when there is none),
// NULL keys, and the row-id rule for the engine's key of a new row.
#include "data/WriteBackFixture.h"

#include <gtest/gtest.h>

namespace pe {
namespace {

using namespace test;
using TableKeyTest = WriteBackTest;

TEST_F(TableKeyTest, NullKeyIsMatchedWithIsNull)
{
    Open(std::string(kNoKeySchema) +
         "INSERT INTO PLIst (PLID, ATitel) VALUES (NULL, 'nameless'), (1, 'one'), (2, 'two');");
    auto rows = ReadRows(path, "SELECT * FROM PLIst WHERE PLID IS NULL");
    ASSERT_EQ(rows.size(), 1u);
    auto edited = rows[0];
    edited[1] = Text("found");
    EXPECT_TRUE(writeBack->Update(rows[0], edited, Rewritten({1})));
    EXPECT_EQ(Without(log->Statements(), "PRAGMA").at(1),
              "UPDATE OR ABORT main.\"PLIst\" SET \"ATitel\"=? WHERE \"PLID\" IS NULL");
    EXPECT_EQ(QuerySql(path, "SELECT PLID, ATitel FROM PLIst ORDER BY PLID"),
              (Rows{{std::nullopt, "found"}, {"1", "one"}, {"2", "two"}}));

    log->Clear();
    writeBack->Delete(edited);
    EXPECT_EQ(Without(log->Statements(), "PRAGMA").at(1),
              "DELETE FROM main.\"PLIst\" WHERE \"PLID\" IS NULL");
    EXPECT_EQ(QuerySql(path, "SELECT PLID, ATitel FROM PLIst ORDER BY PLID"),
              (Rows{{"1", "one"}, {"2", "two"}}));
}

TEST_F(TableKeyTest, WithoutPrimaryKeyTheTextColumnsNeverEnterTheWhereClause)
{
    Open(std::string(kNoKeySchema) + "INSERT INTO PLIst (PLID, ATitel, APfad) VALUES (7, 'x', 'y');");
    auto old = RowWithId(path, 7);
    writeBack->Delete(old);
    EXPECT_EQ(Without(log->Statements(), "PRAGMA").at(1), kDelete);
    EXPECT_EQ(QuerySql(path, "SELECT count(*) FROM PLIst"), (Rows{{"0"}}));
}

TEST_F(TableKeyTest, KeyNotAmongTheColumnsMakesEveryColumnAKey)
{
    test::CreatePlaylist(path, 2);
    OpenConnection(connection, path);
    test::StatementLog statements(connection);
    Writer titles(connection, ColumnsOf(path, "SELECT ATitel, APfad FROM PLIst"));
    Values old = {Text("Title 2"), Text("/music/2.mp3")};
    Values edited = {Text("Renamed"), Text("/music/2.mp3")};
    EXPECT_TRUE(titles.Update(old, edited, {true, false}));
    EXPECT_EQ(Without(statements.Statements(), "PRAGMA").at(1),
              "UPDATE OR ABORT main.\"PLIst\" SET \"ATitel\"=? WHERE \"ATitel\"=? AND \"APfad\"=?");
    EXPECT_EQ(QuerySql(path, "SELECT ATitel FROM PLIst ORDER BY PLID"), (Rows{{"Title 1"}, {"Renamed"}}));
}

TEST_F(TableKeyTest, KeyIsReadBackOnlyForTheRowidColumn)
{
    // A BIGINT primary key is no alias of the row number: NULL stays NULL in
    // the file, and the row in memory must not claim another key.
    Open("CREATE TABLE PLIst (PLID BIGINT PRIMARY KEY, ATitel TEXT, APfad TEXT, ARegist TEXT, AOpenv TEXT, "
         "Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT);");
    Values added(11);
    added[1] = Text("keyless");
    writeBack->Insert(added);
    EXPECT_TRUE(added[0].View().IsNull());
    EXPECT_EQ(QuerySql(path, "SELECT PLID, ATitel FROM PLIst"), (Rows{{std::nullopt, "keyless"}}));
}

}  // namespace
}  // namespace pe
