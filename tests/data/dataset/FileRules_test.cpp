// The file's own rules while the program writes: its foreign keys are
// enforced, and upkeep by another program (which moves the schema cookie on)
// stops no write on a table identified by the implicit row id unless the
// row can no longer be found for sure. Every case reads the file back with a
// connection of its own.
#include "data/PlaylistQueryFixture.h"
#include "data/PlaylistStatements.h"
#include "data/base/Exceptions.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace pe {
namespace {

using test::ExecSql;
using test::PlaylistQuery;
using test::QuerySql;
using test::Rows;
using test::TempDir;
using State = TDataSetState;

const char* const kPlaylist =
    "CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel TEXT, APfad TEXT, ARegist TEXT, AOpenv TEXT, "
    "Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT);"
    "INSERT INTO PLIst (PLID, ATitel) VALUES (1, 'one'), (2, 'two'), (3, 'three');";
const char* const kRefused = "SQL Error: constraint failed";

std::string Attempt(const std::function<void()>& act)
{
    try {
        act();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "";
}

TEST(FileRulesTest, ForeignKeysAreEnforcedAsTheFileDeclaresThem)
{
    struct Case {
        const char* name;
        const char* track;  // the Track table and its rows
        std::function<void(PlaylistQuery&)> act;
        std::string error;
        State state;
        int recordCount;
        Rows plist;                // PLID, ATitel of the file afterwards
        Rows tracks;               // id, plid of the file afterwards
        const char* broken = "0";  // references to no row afterwards (foreign_key_check)
    };
    const Rows unchanged = {{"1", "one"}, {"2", "two"}, {"3", "three"}};
    const auto deleteTwo = [](PlaylistQuery& q) { test::DeleteRow(q, 2); };
    const auto keyOneToSeven = [](PlaylistQuery& q) {
        q.query->SetRecNo(1);
        q.query->Edit();
        q.Field("PLID").SetAsString("7");
        q.query->Post();
    };
    const Case cases[] = {
        {"ON DELETE RESTRICT refuses the delete: the row is kept, the file unchanged",
         "CREATE TABLE Track (id INTEGER PRIMARY KEY, plid INTEGER REFERENCES PLIst(PLID) ON DELETE "
         "RESTRICT);"
         "INSERT INTO Track VALUES (20, 2);",
         deleteTwo,
         kRefused,
         State::dsBrowse,
         3,
         unchanged,
         {{"20", "2"}}},
        {"NO ACTION (the default rule) refuses a key change that leaves a track behind",
         "CREATE TABLE Track (id INTEGER PRIMARY KEY, plid INTEGER REFERENCES PLIst(PLID));"
         "INSERT INTO Track VALUES (20, 1);",
         keyOneToSeven,
         kRefused,
         State::dsEdit,
         3,
         unchanged,
         {{"20", "1"}}},
        {"ON DELETE CASCADE deletes the tracks with the row",
         "CREATE TABLE Track (id INTEGER PRIMARY KEY, plid INTEGER REFERENCES PLIst(PLID) ON DELETE CASCADE);"
         "INSERT INTO Track VALUES (20, 2), (21, 2), (22, 3);",
         deleteTwo,
         "",
         State::dsBrowse,
         2,
         {{"1", "one"}, {"3", "three"}},
         {{"22", "3"}}},
        {"ON UPDATE CASCADE carries a changed key into the tracks",
         "CREATE TABLE Track (id INTEGER PRIMARY KEY, plid INTEGER REFERENCES PLIst(PLID) ON UPDATE CASCADE);"
         "INSERT INTO Track VALUES (20, 1), (21, 2);",
         keyOneToSeven,
         "",
         State::dsBrowse,
         3,
         {{"2", "two"}, {"3", "three"}, {"7", "one"}},
         {{"20", "7"}, {"21", "2"}}},
        {"ON DELETE SET NULL empties the tracks' reference",
         "CREATE TABLE Track (id INTEGER PRIMARY KEY, plid INTEGER REFERENCES PLIst(PLID) ON DELETE SET "
         "NULL);"
         "INSERT INTO Track VALUES (20, 2);",
         deleteTwo,
         "",
         State::dsBrowse,
         2,
         {{"1", "one"}, {"3", "three"}},
         {{"20", std::nullopt}}},
        {"ON DELETE SET DEFAULT points the tracks at the default",
         "CREATE TABLE Track (id INTEGER PRIMARY KEY, plid INTEGER DEFAULT 3 REFERENCES PLIst(PLID) "
         "ON DELETE SET DEFAULT);"
         "INSERT INTO Track VALUES (20, 2);",
         deleteTwo,
         "",
         State::dsBrowse,
         2,
         {{"1", "one"}, {"3", "three"}},
         {{"20", "3"}}},
        {"a deferred rule fails when the row's savepoint is released: the whole row is rolled back",
         "CREATE TABLE Track (id INTEGER PRIMARY KEY, plid INTEGER REFERENCES PLIst(PLID) "
         "DEFERRABLE INITIALLY DEFERRED);"
         "INSERT INTO Track VALUES (20, 2);",
         deleteTwo,
         kRefused,
         State::dsBrowse,
         3,
         unchanged,
         {{"20", "2"}}},
        {"a file that already breaks a rule stays editable on an unrelated row",
         "CREATE TABLE Track (id INTEGER PRIMARY KEY, plid INTEGER REFERENCES PLIst(PLID) ON DELETE "
         "RESTRICT);"
         "INSERT INTO Track VALUES (20, 99);",
         [](PlaylistQuery& q) { test::TypeTitle(q, 1, "typed"); },
         "",
         State::dsBrowse,
         3,
         {{"1", "typed"}, {"2", "two"}, {"3", "three"}},
         {{"20", "99"}},
         "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = dir.File("playlist.db");
        // Written with enforcement off (the engine's default on a plain
        // connection), so that a file can break its rules to begin with.
        ExecSql(file, std::string(kPlaylist) + c.track);
        PlaylistQuery q(file);
        EXPECT_EQ(Attempt([&] { c.act(q); }), c.error);
        EXPECT_EQ(q.query->State(), c.state);
        EXPECT_EQ(q.query->RecordCount(), c.recordCount);
        if (!c.error.empty() && c.state == State::dsBrowse) {
            EXPECT_EQ(q.Text("PLID"), "2") << "the refused row is still the current one";
        }
        EXPECT_EQ(QuerySql(file, "SELECT PLID, ATitel FROM PLIst ORDER BY PLID"), c.plist);
        EXPECT_EQ(QuerySql(file, "SELECT id, plid FROM Track ORDER BY id"), c.tracks);
        EXPECT_EQ(QuerySql(file, "SELECT count(*) FROM pragma_foreign_key_check")[0][0], c.broken);
    }
}

// A table without a declared key whose rows the query finds by the implicit
// row id: after VACUUM renumbered the row ids, a write either finds the row
// by its other stored values exactly once or is refused; never another row.
TEST(FileRulesTest, ImplicitRowIdAfterVacuumWritesTheRightRowOrNone)
{
    struct Case {
        const char* name;
        const char* rows;
        std::string error;
        Rows fileAfter;  // rowid order, PLID and ATitel
    };
    const Case cases[] = {
        {"the stored values find the row once: written to it",
         "INSERT INTO PLIst (PLID, ATitel) VALUES (10, 'gone'), (1, 'one'), (2, 'two'), (3, 'three');"
         "DELETE FROM PLIst WHERE PLID = 10;",
         "",
         {{"1", "one"}, {"2", "typed"}, {"3", "three"}}},
        {"the stored values find two rows: refused, nothing written",
         "INSERT INTO PLIst (PLID, ATitel) VALUES (10, 'gone'), (1, 'one'), (2, 'two'), (2, 'two');"
         "DELETE FROM PLIst WHERE PLID = 10;",
         "2 record(s) updated. Only one record should have been updated.",
         {{"1", "one"}, {"2", "two"}, {"2", "two"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = dir.File("playlist.db");
        ExecSql(file, std::string(test::kNoKeySchema) + c.rows);
        PlaylistQuery q(file, true, "SELECT rowid, * FROM PLIst");
        // Row ids 2, 3, 4 become 1, 2, 3.
        ExecSql(file, "VACUUM;");
        ASSERT_EQ(QuerySql(file, "SELECT min(rowid) FROM PLIst")[0][0], "1");
        const std::string error = Attempt([&] { test::TypeTitle(q, 2, "typed"); });
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
        EXPECT_EQ(error.empty(), c.error.empty()) << error;
        EXPECT_EQ(QuerySql(file, "SELECT PLID, ATitel FROM PLIst ORDER BY rowid"), c.fileAfter);
    }
}

}  // namespace
}  // namespace pe
