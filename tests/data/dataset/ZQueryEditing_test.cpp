// The dataset operations of ZQuery1 with their write-back, each case read
// back from the file through a second connection.
#include "data/PlaylistQueryFixture.h"
#include "data/PlaylistStatements.h"
#include "data/base/Exceptions.h"
#include "data/engine/EngineAccess.h"
#include "support/ReadOnlyFolder.h"
#include "support/StatementLog.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace pe {
namespace {

using test::Cell;
using test::CreatePlaylist;
using test::ExecSql;
using test::kDelete;
using test::kInsert;
using test::kNoKeySchema;
using test::kTitleUpdate;
using test::PlaylistQuery;
using test::QuerySql;
using test::Rows;
using test::TempDir;
using State = TDataSetState;
using Texts = std::vector<std::string>;

// The statements that change the table, without the savepoint around them.
Texts Writes(const test::StatementLog& log)
{
    // The texts come back in the order they were run, so comparing the result with a one-element
    // list checks both the wording and that there was exactly one write.
    Texts writes;
    for (const std::string& sql : log.Statements()) {
        // With start position 0, rfind can match at the beginning alone, so this is a starts-with
        // test. It is case-sensitive: a lower-case keyword or a leading space would leave a
        // statement out of the list.
        if (sql.rfind("UPDATE", 0) == 0 || sql.rfind("INSERT", 0) == 0 || sql.rfind("DELETE", 0) == 0)
            writes.push_back(sql);
    }
    return writes;
}

// The full text a failed write is expected to carry when its key matched a number of rows other
// than one. The tests use 0 for a row that is gone and 2 for a repeated PLID.
std::string RowCountMessage(int count)
{
    return std::to_string(count) + " record(s) updated. Only one record should have been updated.";
}

// Whether the connection is outside any transaction.
bool InAutocommit(const PlaylistQuery& q)
{
    // SQLite also leaves autocommit mode when a savepoint is opened outside a transaction, so a
    // savepoint still open after a failed write shows up here as false.
    return sqlite3_get_autocommit(EngineAccess::Handle(*q.connection)) != 0;
}

// GoogleTest builds a new fixture object for each test, so the tests share no folder or database.
// The file does not exist until the test creates its table, which has to happen before FileRows is
// of use.
class ZQueryEditingTest : public ::testing::Test {
protected:
    // Must stay declared before path: members are initialised in declaration order, and path calls
    // dir.File().
    TempDir dir;
    std::string path = dir.File("playlist.db");

    // Reads through the path and not through the query's connection, so uncommitted changes do not
    // show. Rowid order equals PLID order where PLID is the INTEGER PRIMARY KEY; with kNoKeySchema
    // it is the order of the rows' own row ids.
    Rows FileRows(const std::string& sql = "SELECT PLID, ATitel FROM PLIst ORDER BY rowid") const
    {
        return QuerySql(path, sql);
    }
};

// The steps run on one dataset, each starting in the state the previous one left. Moving or
// removing a step therefore changes what the later ones test.
TEST_F(ZQueryEditingTest, StateTableOfTheOperations)
{
    CreatePlaylist(path, 3);
    PlaylistQuery q(path);
    TDataSet& d = *q.query;
    struct Step {
        const char* name;
        std::function<void()> run;
        State after;
    } steps[] = {
        {"Edit", [&] { d.Edit(); }, State::dsEdit},
        {"Edit again", [&] { d.Edit(); }, State::dsEdit},
        {"Cancel", [&] { d.Cancel(); }, State::dsBrowse},
        {"Cancel in browse", [&] { d.Cancel(); }, State::dsBrowse},
        {"Insert", [&] { d.Insert(); }, State::dsInsert},
        {"Edit in insert", [&] { d.Edit(); }, State::dsInsert},
        {"Delete in insert", [&] { d.Delete(); }, State::dsBrowse},
        {"Append", [&] { d.Append(); }, State::dsInsert},
        {"Next off an untouched new row", [&] { d.Next(); }, State::dsBrowse},
        {"Edit", [&] { d.Edit(); }, State::dsEdit},
        {"Insert from edit", [&] { d.Insert(); }, State::dsInsert},
        {"Post of a new row", [&] { d.Post(); }, State::dsBrowse},
        {"Post in browse", [&] { d.Post(); }, State::dsBrowse},
        {"Edit", [&] { d.Edit(); }, State::dsEdit},
        {"Delete in edit", [&] { d.Delete(); }, State::dsBrowse},
        {"Close in edit",
         [&] {
             // Neither Post nor Cancel comes first: closing has to leave the edit state by itself.
             d.Edit();
             d.Close();
         },
         State::dsInactive},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so the first step named in the output is the
    // one to look at; later ones may fail just because they started in the wrong state.
    for (const Step& step : steps) {
        step.run();
        EXPECT_EQ(d.State(), step.after) << step.name;
    }
}

TEST_F(ZQueryEditingTest, TitleChangeIsOneUpdateAndTheRowIsRedisplayed)
{
    CreatePlaylist(path, 3);
    PlaylistQuery q(path);
    test::StatementLog log(*q.connection);
    // Without a working log the comparison of written statements below would say nothing, so the
    // test stops here.
    ASSERT_TRUE(log.Available());
    q.query->Next();
    q.query->Edit();
    q.Field("ATitel").SetAsString("New title");
    EXPECT_TRUE(q.query->Modified());
    q.query->Post();
    EXPECT_EQ(q.query->State(), State::dsBrowse);
    EXPECT_FALSE(q.query->Modified());
    // The field has two readings: its text is the stored title, while the display text is a fixed
    // marker, "(MEMO)" for a field with a value and "(memo)" for a null one.
    EXPECT_EQ(q.Text("ATitel"), "New title");
    EXPECT_EQ(q.Field("ATitel").DisplayText(), "(MEMO)");
    // Comparing the whole list shows that one title update went out and that no second write
    // followed it.
    EXPECT_EQ(Writes(log), Texts{kTitleUpdate});
    // Index 1 is the second row, PLID 2, because Next left the first row before the edit began.
    EXPECT_EQ(FileRows()[1], (std::vector<Cell>{"2", "New title"}));

    // A second change of the same kind reuses the prepared statement.
    q.query->Edit();
    q.Field("ATitel").SetAsString("Newer title");
    q.query->Next();  // the move posts
    EXPECT_EQ(FileRows()[1], (std::vector<Cell>{"2", "Newer title"}));
    // The implied post does not use up the move: the edit was on row 2 and the dataset now stands
    // on row 3.
    EXPECT_EQ(q.query->RecNo(), 3);
}

TEST_F(ZQueryEditingTest, RetypingTheOldValueWritesNothing)
{
    CreatePlaylist(path, 2);
    PlaylistQuery q(path);
    test::StatementLog log(*q.connection);
    q.query->Edit();
    // Both texts equal what row 1 already holds, so assigning a field is not enough to cause an
    // UPDATE; the value has to differ. The move still has to end the edit state.
    q.Field("ATitel").SetAsString("Title 1");
    q.Field("PLID").SetAsString("1");
    q.query->Next();
    EXPECT_EQ(q.query->State(), State::dsBrowse);
    EXPECT_TRUE(Writes(log).empty());
}

TEST_F(ZQueryEditingTest, WriteCommitsWhileRowsAreStillUnread)
{
    CreatePlaylist(path, 25);
    PlaylistQuery q(path);
    // The precondition of the whole test: with 25 rows, opening must leave some unread. If opening
    // read them all, the checks below would pass without testing anything.
    ASSERT_FALSE(q.query->AllRowsRead());
    q.query->Edit();
    q.Field("ATitel").SetAsString("committed at once");
    q.query->Post();
    // Another connection sees the change at once: nothing holds it back.
    EXPECT_EQ(FileRows()[0][1], Cell("committed at once"));
    // SQLite admits one writer at a time, so this second connection could not write if Post had
    // left its transaction open.
    ExecSql(path, "UPDATE PLIst SET APfad = 'other' WHERE PLID = 25;");
    // The new title is not read a second time, and no row is lost.
    EXPECT_EQ(q.query->RecordCount(), 25);
}

TEST_F(ZQueryEditingTest, ChangedPlidIsSetAndTheRowFoundByItsOldValue)
{
    CreatePlaylist(path, 3);
    PlaylistQuery q(path);
    q.query->Next();
    q.query->Edit();
    // The update needs both keys, 20 as the new value and 2 to find the row. Searching for 20
    // would match no row and end in the row count error.
    q.Field("PLID").SetAsString("20");
    q.query->Post();
    // Ordered by PLID, the changed row comes last, and the 2 is gone rather than kept beside the
    // 20.
    EXPECT_EQ(FileRows("SELECT PLID, ATitel FROM PLIst ORDER BY PLID"),
              (Rows{{"1", "Title 1"}, {"3", "Title 3"}, {"20", "Title 2"}}));
    EXPECT_EQ(q.Text("PLID"), "20");
}

TEST_F(ZQueryEditingTest, ClearedTextIsStoredAsNullAndEmptyTextFromTheFileStaysEmpty)
{
    CreatePlaylist(path, 2);
    // Puts an empty, non-null text into a column the edit does not touch, to be compared with the
    // title that is cleared through the field.
    ExecSql(path, "UPDATE PLIst SET ARegist = '' WHERE PLID = 1;");
    PlaylistQuery q(path);
    q.query->Edit();
    q.Field("ATitel").SetAsString("");
    q.query->Post();
    // An empty string and NULL look alike as text, so typeof is queried too: the title must be
    // "null", while ARegist remains an empty string.
    EXPECT_EQ(FileRows("SELECT ATitel, ARegist, typeof(ATitel) FROM PLIst WHERE PLID = 1"),
              (Rows{{std::nullopt, "", "null"}}));
    // The markers keep the two apart on screen as well: lower case for the null title, upper case
    // for the empty but present ARegist.
    EXPECT_EQ(q.Field("ATitel").DisplayText(), "(memo)");
    EXPECT_EQ(q.Field("ARegist").DisplayText(), "(MEMO)");
}

TEST_F(ZQueryEditingTest, TextsRoundTripByteForByte)
{
    CreatePlaylist(path, 1);
    // Quotes, semicolons, comment marks, mixed line ends, multi-byte characters and bytes that are
    // not UTF-8 must all survive. One literal is split before its "e" because a hex escape takes
    // in all hex digits that follow, so "\x9F" and "e" would merge into one escape.
    const std::string texts[] = {
        "It's a \"quote\";\nline two\r\n\xC3\xA4\xC3\xB6\xC3\xBC \xE2\x82\xAC -- DROP TABLE PLIst",
        "line one\nline two\r\nline three\r",
        "Gr\xC3\xBC\xC3\x9F"
        "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xB5",
        "'); DROP TABLE PLIst; --",
        "not UTF-8: \xFF\xFE",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        {
            // The inner block destroys this query before the file is checked, so the text read by
            // the later query cannot come from rows still held in memory here.
            PlaylistQuery q(path);
            q.query->Edit();
            q.Field("ATitel").SetAsString(text);
            q.Field("Af6").SetAsString(text);
            q.query->Post();
            EXPECT_EQ(q.Text("ATitel"), text);
        }
        // typeof must report "text" even for the invalid UTF-8 bytes: storing them as a blob would
        // keep the bytes but change the column's type.
        EXPECT_EQ(FileRows("SELECT ATitel, Af6, typeof(ATitel) FROM PLIst"), (Rows{{text, text, "text"}}));
        PlaylistQuery again(path);
        EXPECT_EQ(again.Text("ATitel"), text);
    }

    // A new row keeps its bytes too.
    const std::string joined = texts[2] + texts[1];
    PlaylistQuery q(path);
    q.query->Append();
    q.Field("PLID").SetAsString("50");
    q.Field("ARegist").SetAsString(joined);
    q.query->Post();
    EXPECT_EQ(FileRows("SELECT ARegist FROM PLIst WHERE PLID = 50"), (Rows{{joined}}));
    // One row from the setup and one appended. The count also shows that the table outlived the
    // texts containing DROP TABLE.
    EXPECT_EQ(FileRows("SELECT count(*) FROM PLIst"), (Rows{{"2"}}));
}

TEST_F(ZQueryEditingTest, NewRowWithEmptyPlidGetsTheEnginesKeyAndCanBeEditedAgain)
{
    CreatePlaylist(path, 3);
    PlaylistQuery q(path);
    test::StatementLog log(*q.connection);
    // PLID is left empty, so the engine picks the key: one more than the largest, 3 + 1 = 4. That
    // key has to come back into the row in memory.
    q.query->Append();
    q.Field("ATitel").SetAsString("appended");
    q.query->Post();
    EXPECT_EQ(Writes(log), Texts{kInsert});
    EXPECT_EQ(q.Text("PLID"), "4");
    EXPECT_EQ(q.query->RecNo(), 4);
    // This edit finds its row by the key just fetched. Had PLID stayed empty after the insert, the
    // update would have no value to search for.
    q.query->Edit();
    q.Field("ATitel").SetAsString("edited again");
    q.query->Post();
    EXPECT_EQ(FileRows().back(), (std::vector<Cell>{"4", "edited again"}));
    EXPECT_EQ(q.query->RecordCount(), 4);
}

TEST_F(ZQueryEditingTest, InsertOpensTheNewRowBeforeTheCurrentOne)
{
    CreatePlaylist(path, 25);
    PlaylistQuery q(path);
    q.query->SetRecNo(3);
    q.query->Insert();
    // The new row takes position 3 and the former third row moves to 4.
    EXPECT_EQ(q.query->RecNo(), 3);
    // Ten rows read so far plus the new one: inserting does not fetch the rest of the 25.
    EXPECT_EQ(q.query->RowsInMemory(), 11);
    // An opened row does not count as modified until a field is set, and such an untouched row can
    // be dropped when the dataset moves away.
    EXPECT_FALSE(q.query->Modified());
    q.Field("PLID").SetAsString("100");
    q.Field("ATitel").SetAsString("inserted");
    q.query->Post();
    EXPECT_EQ(q.query->RecNo(), 3);
    EXPECT_EQ(q.Text("PLID"), "100");
    q.query->Prior();
    EXPECT_EQ(q.Text("PLID"), "2");
    // From position 2 this goes to 4, past the inserted row, and finds the original third row
    // there.
    q.query->MoveBy(2);
    EXPECT_EQ(q.Text("PLID"), "3");
    // The row just written is not read a second time at the end.
    EXPECT_EQ(q.query->RecordCount(), 26);
    q.query->Last();
    // The inserted row keeps its place at position 3 in memory, although its key is the highest in
    // the file.
    EXPECT_EQ(q.Text("PLID"), "25");
    EXPECT_EQ(FileRows("SELECT PLID, ATitel FROM PLIst WHERE PLID = 100"), (Rows{{"100", "inserted"}}));
}

TEST_F(ZQueryEditingTest, AppendReadsEveryRowAndOpensTheNewRowAfterTheLast)
{
    CreatePlaylist(path, 25);
    PlaylistQuery q(path);
    // A row can be placed after the last one just when the last one is known, so Append has to
    // fetch all 25 first. The new row is then number 26, and Cancel falls back to 25.
    q.query->Append();
    EXPECT_TRUE(q.query->AllRowsRead());
    EXPECT_EQ(q.query->RecNo(), 26);
    EXPECT_EQ(q.query->RowsInMemory(), 26);
    q.query->Cancel();
    EXPECT_EQ(q.query->RecNo(), 25);
    EXPECT_EQ(q.query->RowsInMemory(), 25);
}

TEST_F(ZQueryEditingTest, CancelledOrUntouchedNewRowsWriteNothing)
{
    ExecSql(path, test::kPlaylistSchema);
    PlaylistQuery q(path);
    test::StatementLog log(*q.connection);
    q.query->Edit();  // on an empty dataset: a new row
    EXPECT_EQ(q.query->State(), State::dsInsert);
    EXPECT_EQ(q.query->RowsInMemory(), 1);
    q.query->Cancel();
    EXPECT_TRUE(q.query->IsEmpty());
    EXPECT_EQ(q.query->RecNo(), 0);

    q.query->Insert();
    q.query->Next();  // moving off an untouched new row drops it
    EXPECT_TRUE(q.query->IsEmpty());
    q.query->Append();
    // First drops the untouched row just as Next does, so the rule does not depend on the
    // direction of the move.
    q.query->First();
    EXPECT_TRUE(q.query->IsEmpty());
    // The log is checked besides the file, because a write that was made and rolled back would
    // leave the file empty too.
    EXPECT_TRUE(Writes(log).empty());
    EXPECT_TRUE(FileRows().empty());
}

TEST_F(ZQueryEditingTest, CancelRestoresTheStoredValues)
{
    CreatePlaylist(path, 2);
    PlaylistQuery q(path);
    q.query->Edit();
    q.Field("ATitel").SetAsString("dropped");
    // The key is cleared as well, so Cancel has to bring back the key along with the title.
    q.Field("PLID").SetAsString("");
    q.query->Cancel();
    EXPECT_EQ(q.Text("ATitel"), "Title 1");
    EXPECT_EQ(q.Text("PLID"), "1");
    EXPECT_FALSE(q.query->Modified());
}

TEST_F(ZQueryEditingTest, DeleteKeepsThePositionOrTakesTheNewLastRow)
{
    CreatePlaylist(path, 4);
    PlaylistQuery q(path);
    test::StatementLog log(*q.connection);
    q.query->Next();
    // Deleting position 2 of rows 1, 2, 3, 4 moves PLID 3 up into it. Deleting the last row, now
    // position 3, leaves no row there, so the position falls back to 2.
    q.query->Delete();
    EXPECT_EQ(Writes(log), Texts{kDelete});
    EXPECT_EQ(q.query->RecNo(), 2);
    EXPECT_EQ(q.Text("PLID"), "3");
    q.query->Last();
    q.query->Delete();
    EXPECT_EQ(q.query->RecNo(), 2);
    EXPECT_EQ(q.Text("PLID"), "3");
    EXPECT_EQ(FileRows(), (Rows{{"1", "Title 1"}, {"3", "Title 3"}}));

    // Starting at position 2, the first call removes PLID 3 and steps back to PLID 1, which the
    // second call removes.
    q.query->Delete();
    q.query->Delete();
    EXPECT_TRUE(q.query->IsEmpty());
    EXPECT_EQ(q.query->RecNo(), 0);
    EXPECT_TRUE(FileRows().empty());
    try {
        q.query->Delete();
        // FAIL returns from the test, so a missing exception cannot slip through to the end as a
        // pass.
        FAIL() << "deleted from an empty dataset";
    } catch (const EDatabaseError& error) {
        EXPECT_EQ(error.Message(), "ZQuery1 : The dataset is empty");
    }
}

TEST_F(ZQueryEditingTest, DeleteInEditStateBindsTheStoredKey)
{
    CreatePlaylist(path, 3);
    PlaylistQuery q(path);
    q.query->Edit();
    q.Field("PLID").SetAsString("2");  // another row's key, typed but not posted
    // The row on screen is PLID 1 although its field now says 2. Binding the typed text would
    // delete the wrong row, and the row count check would not notice, since exactly one row
    // matches.
    q.query->Delete();
    EXPECT_EQ(q.query->State(), State::dsBrowse);
    EXPECT_EQ(FileRows(), (Rows{{"2", "Title 2"}, {"3", "Title 3"}}));
    EXPECT_EQ(q.Text("PLID"), "2");
}

TEST_F(ZQueryEditingTest, DeclaredDefaultLandsInTheNewRow)
{
    ExecSql(path, "CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel TEXT, APfad TEXT DEFAULT 'unknown', "
                  "ARegist TEXT, AOpenv TEXT, Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT);");
    PlaylistQuery q(path);
    // APfad is left alone. An INSERT that set it to NULL explicitly would override the declared
    // default, and the value must also appear in the row in memory, not just in the file.
    q.query->Insert();
    q.Field("ATitel").SetAsString("with default");
    q.query->Post();
    EXPECT_EQ(q.Text("APfad"), "unknown");
    EXPECT_EQ(q.Text("PLID"), "1");
    EXPECT_EQ(FileRows("SELECT PLID, ATitel, APfad FROM PLIst"), (Rows{{"1", "with default", "unknown"}}));
}

TEST_F(ZQueryEditingTest, DuplicatePlidInsertFailsAndKeepsTheNewRowForCorrection)
{
    CreatePlaylist(path, 3);
    PlaylistQuery q(path);
    q.query->Append();
    q.Field("PLID").SetAsString("2");
    q.Field("ATitel").SetAsString("duplicate");
    try {
        // The insert fails on the primary key, so the move must not happen: the dataset stays on
        // row 4, in the insert state, with the typed values.
        q.query->Next();  // the move tries to post
        FAIL() << "posted";
    } catch (const EZSQLException& error) {
        // sqlite3_errstr gives the general text for the result code, without the table and column
        // that the connection's own error message would name.
        EXPECT_EQ(error.Message(), std::string("SQL Error: ") + sqlite3_errstr(SQLITE_CONSTRAINT));
    }
    EXPECT_EQ(q.query->State(), State::dsInsert);
    EXPECT_EQ(q.query->RecNo(), 4);
    EXPECT_EQ(q.Text("PLID"), "2");
    EXPECT_EQ(q.Text("ATitel"), "duplicate");
    EXPECT_TRUE(q.query->Modified());
    // Three stored rows and the one still waiting for its correction.
    EXPECT_EQ(q.query->RowsInMemory(), 4);
    EXPECT_TRUE(InAutocommit(q));
    EXPECT_EQ(FileRows(), (Rows{{"1", "Title 1"}, {"2", "Title 2"}, {"3", "Title 3"}}));

    // Corrected, the same row goes in.
    q.Field("PLID").SetAsString("9");
    q.query->Post();
    EXPECT_EQ(q.query->State(), State::dsBrowse);
    EXPECT_EQ(q.query->RecordCount(), 4);
    EXPECT_EQ(FileRows().back(), (std::vector<Cell>{"9", "duplicate"}));
}

TEST_F(ZQueryEditingTest, RepeatedPlidWithoutPrimaryKeyFailsWithCountTwoAndChangesNothing)
{
    // Without a primary key the table accepts PLID 1 twice, so a write that looks for PLID 1 hits
    // two rows.
    ExecSql(path, std::string(kNoKeySchema) +
                      "INSERT INTO PLIst (PLID, ATitel) VALUES (1, 'a'), (1, 'b'), (6, 'other');");
    const Rows unchanged{{"1", "a"}, {"1", "b"}, {"6", "other"}};
    PlaylistQuery q(path);
    q.query->Edit();
    q.Field("ATitel").SetAsString("typed");
    try {
        q.query->Post();
        FAIL() << "posted";
    } catch (const EZSQLException& error) {
        // The count is known after the statement has run, when both rows are already changed. The
        // write has to be undone, which the autocommit and file checks below confirm.
        EXPECT_EQ(error.Message(), RowCountMessage(2));
    }
    EXPECT_EQ(q.query->State(), State::dsEdit);
    EXPECT_EQ(q.Text("ATitel"), "typed");
    EXPECT_TRUE(InAutocommit(q));
    EXPECT_EQ(FileRows(), unchanged);
    q.query->Cancel();  // the row store kept the earlier version
    EXPECT_EQ(q.Text("ATitel"), "a");

    try {
        // Deletion follows the same rule: two matching rows are put back, and the row also stays
        // in memory, so the count remains 3.
        q.query->Delete();
        FAIL() << "deleted";
    } catch (const EZSQLException& error) {
        EXPECT_EQ(error.Message(), RowCountMessage(2));
    }
    EXPECT_TRUE(InAutocommit(q));
    EXPECT_EQ(q.query->RecordCount(), 3);
    EXPECT_EQ(FileRows(), unchanged);

    // The row the key singles out is still written.
    q.query->Last();
    q.query->Edit();
    q.Field("ATitel").SetAsString("renamed");
    q.query->Post();
    EXPECT_EQ(FileRows("SELECT ATitel FROM PLIst WHERE PLID = 6"), (Rows{{"renamed"}}));
}

TEST_F(ZQueryEditingTest, RowDeletedByAnotherConnectionFailsWithCountZero)
{
    CreatePlaylist(path, 3);
    PlaylistQuery q(path);
    q.query->Next();
    // Row 2 is already in the dataset's memory when it vanishes from the file, so the edit starts
    // normally and the mismatch appears when Post matches no row.
    ExecSql(path, "DELETE FROM PLIst WHERE PLID = 2;");
    q.query->Edit();
    q.Field("ATitel").SetAsString("lost?");
    try {
        q.query->Post();
        FAIL() << "posted";
    } catch (const EZSQLException& error) {
        EXPECT_EQ(error.Message(), RowCountMessage(0));
    }
    EXPECT_EQ(q.query->State(), State::dsEdit);
    EXPECT_EQ(q.Text("ATitel"), "lost?");
    q.query->Cancel();
    try {
        q.query->Delete();
        FAIL() << "deleted";
    } catch (const EZSQLException& error) {
        EXPECT_EQ(error.Message(), RowCountMessage(0));
    }
    EXPECT_TRUE(InAutocommit(q));
    // The dataset still shows three rows while the file has two: a refused delete does not remove
    // the row from memory.
    EXPECT_EQ(q.query->RecordCount(), 3);
    EXPECT_EQ(q.Text("PLID"), "2");
    EXPECT_EQ(FileRows("SELECT PLID FROM PLIst ORDER BY PLID"), (Rows{{"1"}, {"3"}}));
}

TEST_F(ZQueryEditingTest, InvalidPlidTextIsRefusedBeforeTheMove)
{
    CreatePlaylist(path, 2);
    PlaylistQuery q(path);
    test::RecordingLink editor;
    editor.SetDataSource(q.source);
    ASSERT_TRUE(editor.Edit());
    // The text waits in the editor link and has not reached the field, so Next has to fetch it
    // before moving. "1-2" is no whole number, and the failure must leave the dataset on row 1
    // with its old key.
    editor.pendingField = &q.Field("PLID");
    editor.pendingText = "1-2";
    EXPECT_THROW(q.query->Next(), EDatabaseError);
    EXPECT_EQ(q.query->State(), State::dsEdit);
    EXPECT_EQ(q.query->RecNo(), 1);
    EXPECT_EQ(q.Text("PLID"), "1");
    EXPECT_EQ(FileRows()[0], (std::vector<Cell>{"1", "Title 1"}));
}

// On an empty table the first new row is refused before anything reaches
// the file (reporting the failure after writing the row would be a lie).
TEST_F(ZQueryEditingTest, TextFieldOnAStringColumnFailsWhenTheFirstRowIsAddedAndNothingIsWritten)
{
    ExecSql(path,
            "CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel VARCHAR(100), APfad TEXT, ARegist TEXT, "
            "AOpenv TEXT, Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT);");
    PlaylistQuery q(path);
    q.query->Append();
    // ATitel, the column declared VARCHAR, is not filled in. The failure comes from the declared
    // type and not from a typed value; it is reported as column 2 because PLID counts as column 1.
    q.Field("APfad").SetAsString("x");
    try {
        q.query->Post();
        FAIL() << "no error";
    } catch (const EZSQLException& error) {
        EXPECT_EQ(error.Message(), "Cannot access blob record in column 2 with type String");
    }
    EXPECT_EQ(q.query->State(), State::dsInsert);
    EXPECT_EQ(q.Text("APfad"), "x");
    EXPECT_EQ(FileRows("SELECT count(*) FROM PLIst")[0][0], Cell("0"));
    // The refused row can still be given up, which returns the dataset to an empty browse state.
    q.query->Cancel();
    EXPECT_EQ(q.query->State(), State::dsBrowse);
    EXPECT_TRUE(q.query->IsEmpty());
}

TEST_F(ZQueryEditingTest, ReadOnlyFileFailsTheFirstWriteAndKeepsTheValues)
{
    CreatePlaylist(path, 2);
    // The lambda folds message, state, title and transaction into one text such as
    // "message|edit|kept", so the single comparison below covers them all. An open transaction
    // adds a further part and breaks the match.
    const std::string result = test::RunWithReadOnlyFolder(dir.Path(), [&] {
        std::string outcome;
        try {
            PlaylistQuery q(path);
            q.query->Edit();
            q.Field("ATitel").SetAsString("kept");
            try {
                q.query->Post();
                outcome = "posted";
            } catch (const EZSQLException& error) {
                outcome = error.Message();
            }
            outcome += q.query->State() == State::dsEdit ? "|edit" : "|not edit";
            outcome += "|" + q.Text("ATitel");
            outcome += InAutocommit(q) ? "" : "|transaction left open";
        } catch (const std::exception& error) {
            outcome = std::string("unexpected: ") + error.what();
        }
        return outcome;
    });
    // A result starting with "skip:" means the condition could not be set up, so the test is
    // reported as skipped and not as failed.
    if (result.rfind("skip:", 0) == 0)
        GTEST_SKIP() << result;
    EXPECT_EQ(result, std::string("SQL Error: ") + sqlite3_errstr(SQLITE_READONLY) + "|edit|kept");
    EXPECT_EQ(FileRows()[0], (std::vector<Cell>{"1", "Title 1"}));
}

// ---- Another program changes the table's definition while the window is open ----

TEST_F(ZQueryEditingTest, WriteAfterAnotherProgramChangedTheDefinitionIsRefusedAndKeepsTheValues)
{
    const std::string standard =
        "CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel TEXT, APfad TEXT, ARegist TEXT, AOpenv TEXT, "
        "Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT);"
        "INSERT INTO PLIst (PLID, ATitel, APfad) VALUES (1, 'one', '/m/1'), (2, 'two', '/m/2'), "
        "(3, 'three', '/m/3');";
    // PLID no longer the row id, and a row whose PLID is the next row id.
    const std::string rebuild = std::string("DROP TABLE PLIst;") + kNoKeySchema +
                                "INSERT INTO PLIst (PLID, ATitel) VALUES (1, 'a'), (2, 'b'), (4, 'four');";
    // PLID 4 is chosen with care: it is also the key the engine gives to a row appended to the
    // original three, so the two tables can hold different rows under one key.
    const Rows rebuilt = {{"1", "a"}, {"2", "b"}, {"4", "four"}};
    const std::string refused =
        "ZQuery1 : Another program changed the database's table definitions after table \"PLIst\" was read; "
        "nothing was written. Restart the program to edit the table as it is now";

    // One scenario: act decides when the other program's change happens relative to the user's
    // steps, and the remaining members describe the dataset and the file afterwards. An empty
    // error means the write has to succeed.
    struct Case {
        const char* name;
        std::string change;  // what the other program runs
        // What the user does; other() makes the other program's change.
        std::function<void(PlaylistQuery&, const std::function<void()>& other)> act;
        std::string error;
        State state;
        std::function<void(PlaylistQuery&)> check;  // the values the program holds afterwards
        Rows fileAfter;
    };
    // The title of row 2 typed after the other program's change.
    const auto typeAfter = [](PlaylistQuery& q, const std::function<void()>& other) {
        other();
        test::TypeTitle(q, 2, "typed");
    };
    // A change that leaves PLIst's definition as it was: the typed title
    // lands on its row.
    const auto writtenAfter = [&](const char* name, const char* change) {
        return Case{name,
                    change,
                    typeAfter,
                    "",
                    State::dsBrowse,
                    [](PlaylistQuery& q) { EXPECT_EQ(q.Text("ATitel"), "typed"); },
                    {{"1", "one"}, {"2", "typed"}, {"3", "three"}}};
    };
    const Case cases[] = {
        {"a new row without PLID after the table was rebuilt", rebuild,
         [](PlaylistQuery& q, const std::function<void()>& other) {
             // The rebuilt table has three rows, so a new one would get row id 4. Taken over as
             // PLID, that number would point to the row "four", and a later edit would change that
             // one.
             other();
             q.query->Append();
             q.Field("ATitel").SetAsString("new");
             q.query->Post();
         },
         refused, State::dsInsert,
         [](PlaylistQuery& q) {
             EXPECT_TRUE(q.Field("PLID").IsNull());  // no row id made up for it
             EXPECT_EQ(q.Text("ATitel"), "new");
             q.query->Cancel();
             EXPECT_EQ(q.query->RecordCount(), 3);
         },
         rebuilt},
        {"a title typed before the rebuild and posted after it", rebuild,
         [&](PlaylistQuery& q, const std::function<void()>& other) {
             q.query->SetRecNo(2);
             q.query->Edit();
             q.Field("ATitel").SetAsString("typed");
             // The edit is already open when the table changes, so a check made at Edit would come
             // too early; the definition has to be compared when the write happens.
             other();
             q.query->Post();
         },
         refused, State::dsEdit,
         [](PlaylistQuery& q) {
             EXPECT_EQ(q.Text("PLID"), "2");
             EXPECT_EQ(q.Text("ATitel"), "typed");
         },
         rebuilt},
        {"a row deleted after the rebuild", rebuild,
         [](PlaylistQuery& q, const std::function<void()>& other) {
             other();
             q.query->SetRecNo(2);
             q.query->Delete();
         },
         refused, State::dsBrowse,
         [](PlaylistQuery& q) {
             EXPECT_EQ(q.query->RecordCount(), 3);
             EXPECT_EQ(q.Text("PLID"), "2");
             EXPECT_EQ(q.Text("ATitel"), "two");
         },
         rebuilt},
        {"the row added before the rebuild (PLID 4 from the engine) edited after it", rebuild,
         [&](PlaylistQuery& q, const std::function<void()>& other) {
             // After the rebuild, an update searching for PLID 4 would match exactly one row, the
             // other program's. The row count check would pass, so the changed definition is the
             // thing that has to stop it.
             q.query->Append();
             q.Field("ATitel").SetAsString("new");
             q.query->Post();
             EXPECT_EQ(q.Text("PLID"), "4");
             other();
             test::TypeTitle(q, 4, "newer");  // must not land on the other program's row 4
         },
         refused, State::dsEdit,
         [](PlaylistQuery& q) {
             EXPECT_EQ(q.Text("PLID"), "4");
             EXPECT_EQ(q.Text("ATitel"), "newer");
         },
         rebuilt},
        {"a new row after a column was dropped: the changed definition is named, not the missing column",
         "ALTER TABLE PLIst DROP COLUMN Af6;",
         [](PlaylistQuery& q, const std::function<void()>& other) {
             other();
             q.query->Append();
             q.Field("ATitel").SetAsString("new");
             q.query->Post();
         },
         refused,
         State::dsInsert,
         [](PlaylistQuery& q) { EXPECT_EQ(q.Text("ATitel"), "new"); },
         {{"1", "one"}, {"2", "two"}, {"3", "three"}}},
        writtenAfter("another table's new index moves the cookie on but leaves PLIst as it was",
                     "CREATE TABLE Other (x); CREATE INDEX OtherX ON Other (x);"),
        writtenAfter("upkeep by another program stops no write: VACUUM", "VACUUM;"),
        writtenAfter("upkeep by another program stops no write: ANALYZE", "ANALYZE;"),
        writtenAfter("upkeep by another program stops no write: REINDEX", "REINDEX;"),
        writtenAfter("upkeep by another program stops no write: PRAGMA optimize", "PRAGMA optimize;"),
        writtenAfter("a new index on PLIst that no row's identity relies on stops no write",
                     "CREATE INDEX ByTitle ON PLIst (ATitel);"),
        {"VACUUM and ANALYZE twice, each later write compared with the newer version",
         "VACUUM; ANALYZE;",
         [&](PlaylistQuery& q, const std::function<void()>& other) {
             // VACUUM changes SQLite's schema cookie although the definition stays the same. The
             // writes to rows 2 and 1 must accept the first new value, and the write to row 3 must
             // accept the one after the second upkeep.
             other();
             test::TypeTitle(q, 2, "typed");
             test::TypeTitle(q, 1, "again");
             other();
             test::TypeTitle(q, 3, "third");
         },
         "",
         State::dsBrowse,
         [](PlaylistQuery& q) { EXPECT_EQ(q.Text("ATitel"), "third"); },
         {{"1", "again"}, {"2", "typed"}, {"3", "third"}}},
        {"a real change of the definition after VACUUM is still refused",
         "VACUUM; ALTER TABLE PLIst ADD COLUMN Extra TEXT;",
         typeAfter,
         refused,
         State::dsEdit,
         [](PlaylistQuery& q) { EXPECT_EQ(q.Text("ATitel"), "typed"); },
         {{"1", "one"}, {"2", "two"}, {"3", "three"}}},
        {"rows added by another program change no definition and stop no write",
         "INSERT INTO PLIst (PLID, ATitel) VALUES (9, 'nine');",
         [&](PlaylistQuery& q, const std::function<void()>& other) {
             other();
             test::TypeTitle(q, 2, "typed");
         },
         "",
         State::dsBrowse,
         [](PlaylistQuery& q) { EXPECT_EQ(q.Text("ATitel"), "typed"); },
         {{"1", "one"}, {"2", "typed"}, {"3", "three"}, {"9", "nine"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The changes drop and alter tables, so each case starts from a folder and database of its
        // own.
        TempDir caseDir;
        const std::string file = caseDir.File("playlist.db");
        ExecSql(file, standard);
        PlaylistQuery q(file);
        std::string error;
        // Error stays empty when nothing is thrown, which is what the cases with a successful
        // write expect.
        try {
            c.act(q, [&] { ExecSql(file, c.change); });
        } catch (const Exception& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(q.query->State(), c.state);
        EXPECT_TRUE(InAutocommit(q));
        // Has to come after the state comparison, since a check may itself change the state: the
        // first case cancels its new row here.
        c.check(q);
        EXPECT_EQ(QuerySql(file, "SELECT PLID, ATitel FROM PLIst ORDER BY rowid"), c.fileAfter);
    }
}

}  // namespace
}  // namespace pe
