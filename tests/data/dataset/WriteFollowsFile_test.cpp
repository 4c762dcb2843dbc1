// A write whose table rules change other rows of the playlist: a foreign key
// of the table on itself and triggers that delete, insert and update other
// rows. After every step the rows the query shows (keys, values, NULL-ness,
// count) are compared with the file, read back with a connection of its
// own; no row the file no longer holds stays, so no edit reaches a row the
// user did not act on. A write without such effects reads nothing again.
#include "data/PlaylistQueryFixture.h"
#include "data/base/Exceptions.h"
#include "support/StatementLog.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace pe {
namespace {

using test::ExecSql;
using test::PlaylistQuery;
using test::QuerySql;
using test::Rows;
using test::TempDir;

// The four columns compared: the key, the title, and two columns the
// table's rules act on.
const char* const kCompared[] = {"PLID", "ATitel", "ARegist", "Af1"};

std::string Shown(const CellView& value)
{
    switch (value.type) {
    case CellView::Type::Null:
        return "null";
    case CellView::Type::Integer:
        return std::to_string(value.integer);
    default:
        return std::string(value.bytes);
    }
}

// The rows the query shows, each as "PLID|ATitel|ARegist|Af1", sorted.
std::vector<std::string> GridRows(PlaylistQuery& q)
{
    std::vector<std::string> rows;
    for (int r = 0; r < q.query->RowsInMemory(); ++r) {
        std::string row;
        for (const char* name : kCompared)
            row += test::Concat(
                {row.empty() ? "" : "|", Shown(q.query->CellOfRow(r, q.Field(name).ColumnIndex()))});
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<std::string> FileRows(const std::string& file)
{
    std::vector<std::string> rows;
    for (const auto& values : QuerySql(file, "SELECT PLID, ATitel, ARegist, Af1 FROM PLIst")) {
        std::string row;
        for (const auto& value : values)
            row += test::Concat({row.empty() ? "" : "|", value.value_or("null")});
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The message of the program's error that step raises; "no error" when it
// raises none.
std::string FailureOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const Exception& error) {
        return error.Message();
    }
    return "no error";
}

std::string CursorPlid(PlaylistQuery& q)
{
    return q.query->RecNo() == 0 ? "none" : Shown(q.query->CurrentCell(q.Field("PLID").ColumnIndex()));
}

int RecNoOf(PlaylistQuery& q, const std::string& plid)
{
    for (int r = 0; r < q.query->RowsInMemory(); ++r)
        if (Shown(q.query->CellOfRow(r, q.Field("PLID").ColumnIndex())) == plid)
            return r + 1;
    return 0;
}

// The user's steps, by the PLID of the row acted on.
std::function<void(PlaylistQuery&)> Title(std::string plid, std::string title)
{
    return [=](PlaylistQuery& q) { test::TypeTitle(q, RecNoOf(q, plid), title); };
}

std::function<void(PlaylistQuery&)> Regist(std::string plid, std::string value)
{
    return [=](PlaylistQuery& q) {
        q.query->SetRecNo(RecNoOf(q, plid));
        q.query->Edit();
        q.Field("ARegist").SetAsString(value);
        q.query->Post();
    };
}

std::function<void(PlaylistQuery&)> Remove(std::string plid)
{
    return [=](PlaylistQuery& q) { test::DeleteRow(q, RecNoOf(q, plid)); };
}

std::function<void(PlaylistQuery&)> Add(std::string title, std::string plid = "")
{
    return [=](PlaylistQuery& q) {
        q.query->Append();
        if (!plid.empty())
            q.Field("PLID").SetAsString(plid);
        q.Field("ATitel").SetAsString(title);
        q.query->Post();
    };
}

std::string Columns(const char* key, const char* tail)
{
    return std::string(
               "CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel TEXT, APfad TEXT, ARegist TEXT ") +
           key + ", AOpenv TEXT, Af1 TEXT" + tail +
           ", Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT, parent INTEGER REFERENCES PLIst(PLID) "
           "ON DELETE CASCADE)";
}

struct Step {
    std::function<void(PlaylistQuery&)> act;
    const char* cursor;  // PLID of the current row afterwards
};

struct Case {
    const char* name;
    std::string schema;  // the table and its rules
    const char* rows;
    std::vector<Step> steps;
    std::vector<std::string> fileAfter;  // sorted "PLID|ATitel|ARegist|Af1"
    bool readAgain;                      // the query ran its statement again
};

const char* const kRows = "INSERT INTO PLIst (PLID, ATitel, ARegist, Af1, parent) VALUES "
                          "(1, 'one', 'r1', NULL, NULL), (2, 'two', 'r2', NULL, NULL), "
                          "(3, 'three', 'r3', 'r2', 2), (4, 'four', 'r4', NULL, NULL);";

TEST(WriteFollowsFileTest, RowsShownFollowTheFileAfterEveryWrite)
{
    const std::string plain = Columns("UNIQUE", "");
    const Case cases[] = {
        // The engine gives the new rows the keys 2 and 3 again: the edit of
        // the row with key 3 is the new row's own, there being no other.
        {"ON DELETE CASCADE: the child goes; a key taken again by a new row is only that row's",
         plain,
         "INSERT INTO PLIst (PLID, ATitel, parent) VALUES (1, 'one', NULL), (2, 'two', NULL), (3, 'three', "
         "2);",
         {{Remove("2"), "1"}, {Add("NEWA"), "2"}, {Add("NEWB"), "3"}, {Title("3", "STALE"), "3"}},
         {"1|one|null|null", "2|NEWA|null|null", "3|STALE|null|null"},
         true},
        {"ON DELETE CASCADE: the cursor goes to the row after the ones gone",
         plain,
         kRows,
         {{Remove("2"), "4"}},
         {"1|one|r1|null", "4|four|r4|null"},
         true},
        {"ON DELETE SET NULL of a column on the table itself",
         Columns("UNIQUE", " REFERENCES PLIst(ARegist) ON DELETE SET NULL"),
         "INSERT INTO PLIst (PLID, ATitel, ARegist, Af1) VALUES "
         "(1, 'one', 'r1', NULL), (2, 'two', 'r2', NULL), (3, 'three', 'r3', 'r2'), (4, 'four', 'r4', 'r1');",
         {{Remove("2"), "3"}},
         {"1|one|r1|null", "3|three|r3|null", "4|four|r4|r1"},
         true},
        {"ON UPDATE CASCADE: the child takes the new value",
         Columns("UNIQUE", " REFERENCES PLIst(ARegist) ON UPDATE CASCADE"),
         kRows,
         {{Regist("2", "r2x"), "2"}},
         {"1|one|r1|null", "2|two|r2x|null", "3|three|r3|r2x", "4|four|r4|null"},
         true},
        {"ON UPDATE SET NULL: the child's value becomes NULL",
         Columns("UNIQUE", " REFERENCES PLIst(ARegist) ON UPDATE SET NULL"),
         kRows,
         {{Regist("2", "r2x"), "2"}},
         {"1|one|r1|null", "2|two|r2x|null", "3|three|r3|null", "4|four|r4|null"},
         true},
        {"a trigger deletes another row",
         plain + ";CREATE TRIGGER t AFTER UPDATE OF ATitel ON PLIst WHEN NEW.ATitel='trim' BEGIN "
                 "DELETE FROM PLIst WHERE PLID=4; END",
         kRows,
         {{Title("1", "trim"), "1"}},
         {"1|trim|r1|null", "2|two|r2|null", "3|three|r3|r2"},
         true},
        {"a trigger deletes the row next to the one deleted: the cursor goes to what is left",
         plain + ";CREATE TRIGGER t AFTER DELETE ON PLIst WHEN OLD.PLID=3 BEGIN "
                 "DELETE FROM PLIst WHERE PLID=4; END",
         kRows,
         {{Remove("3"), "2"}},
         {"1|one|r1|null", "2|two|r2|null"},
         true},
        {"a trigger inserts another row",
         plain + ";CREATE TRIGGER t AFTER INSERT ON PLIst WHEN NEW.ATitel='twin' BEGIN "
                 "INSERT INTO PLIst (PLID, ATitel) VALUES (NEW.PLID + 100, 'copy'); END",
         kRows,
         {{Add("twin", "7"), "7"}},
         {"107|copy|null|null", "1|one|r1|null", "2|two|r2|null", "3|three|r3|r2", "4|four|r4|null",
          "7|twin|null|null"},
         true},
        {"a trigger updates other rows, one to NULL",
         plain +
             ";CREATE TRIGGER t AFTER UPDATE OF ATitel ON PLIst WHEN NEW.PLID=2 BEGIN "
             "UPDATE PLIst SET ARegist=NULL WHERE PLID=1; UPDATE PLIst SET ARegist=NEW.ATitel WHERE PLID=4; "
             "END",
         kRows,
         {{Title("2", "zwei"), "2"}},
         {"1|one|null|null", "2|zwei|r2|null", "3|three|r3|r2", "4|four|zwei|null"},
         true},
        {"a trigger changes the row written itself",
         plain + ";CREATE TRIGGER t AFTER UPDATE OF ATitel ON PLIst BEGIN "
                 "UPDATE PLIst SET ARegist='stamped' WHERE PLID=NEW.PLID; END",
         kRows,
         {{Title("4", "vier"), "4"}},
         {"1|one|r1|null", "2|two|r2|null", "3|three|r3|r2", "4|vier|stamped|null"},
         true},
        {"a trigger writing another table only: nothing read again",
         plain + ";CREATE TABLE Log (what TEXT);CREATE TRIGGER t AFTER UPDATE ON PLIst BEGIN "
                 "INSERT INTO Log VALUES (NEW.ATitel); END",
         kRows,
         {{Title("1", "uno"), "1"}, {Add("five", "5"), "5"}},
         {"1|uno|r1|null", "2|two|r2|null", "3|three|r3|r2", "4|four|r4|null", "5|five|null|null"},
         false},
        {"no rule acts: nothing read again",
         plain,
         kRows,
         {{Title("1", "uno"), "1"}, {Remove("4"), "3"}, {Add("five", "5"), "5"}},
         {"1|uno|r1|null", "2|two|r2|null", "3|three|r3|r2", "5|five|null|null"},
         false},
        {"WITHOUT ROWID: the engine names no row; the count of changes tells",
         plain + " WITHOUT ROWID",
         kRows,
         {{Remove("2"), "4"}, {Add("NEWB", "3"), "3"}, {Title("3", "STALE"), "3"}},
         {"1|one|r1|null", "3|STALE|null|null", "4|four|r4|null"},
         true},
        {"WITHOUT ROWID without a rule acting: nothing read again",
         plain + " WITHOUT ROWID",
         kRows,
         {{Title("1", "uno"), "1"}, {Remove("4"), "3"}},
         {"1|uno|r1|null", "2|two|r2|null", "3|three|r3|r2"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = dir.File("playlist.db");
        ExecSql(file, c.schema + ";" + c.rows);
        PlaylistQuery q(file);
        test::StatementLog log(*q.connection);
        bool readAgain = false;
        int n = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE("step " + std::to_string(++n));
            ASSERT_NO_THROW(step.act(q));
            EXPECT_EQ(q.query->State(), TDataSetState::dsBrowse);
            EXPECT_EQ(GridRows(q), FileRows(file));
            EXPECT_EQ(q.query->RecordCount(), static_cast<int>(FileRows(file).size()));
            EXPECT_EQ(CursorPlid(q), step.cursor);
            for (const std::string& sql : log.Statements())
                if (sql.rfind("SELECT * FROM PLIst", 0) == 0)
                    readAgain = true;
        }
        EXPECT_EQ(FileRows(file), c.fileAfter);
        EXPECT_EQ(readAgain, c.readAgain);
    }
}

// What the links hear of a write whose rule removed a row: the delete, then
// the row the file no longer holds, in the order it happened.
TEST(WriteFollowsFileTest, LinksAreToldOfTheRowsTheFileNoLongerHolds)
{
    TempDir dir;
    const std::string file = dir.File("playlist.db");
    ExecSql(file, Columns("UNIQUE", "") + ";" + kRows);
    PlaylistQuery q(file);
    test::RecordingLink link;
    link.SetDataSource(q.source);
    test::DeleteRow(q, 2);
    const std::vector<std::string> rows(link.events.begin(), link.events.end());
    std::vector<std::string> told;
    for (const std::string& e : rows)
        if (e.rfind("deleted", 0) == 0 || e.rfind("file", 0) == 0 || e.rfind("read", 0) == 0)
            told.push_back(e);
    EXPECT_EQ(told, (std::vector<std::string>{"deleted 1", "file removed 1+1"}));
    EXPECT_EQ(CursorPlid(q), "4");
    link.SetDataSource(nullptr);
}

// Another program locks the file in the moment between a write whose rule
// changed other rows and the reading of the rows again: the write stands
// and the lock is told, and until the rows are read again no change begins
// on them. A change then finds the file as it is; one on a row the file no
// longer holds is refused, so it cannot reach the row that took its key.
class LockOnPost : public TDataLink {
public:
    explicit LockOnPost(const std::string& file) { sqlite3_open(file.c_str(), &other_); }
    ~LockOnPost() override { sqlite3_close(other_); }
    void Unlock() { sqlite3_exec(other_, "COMMIT", nullptr, nullptr, nullptr); }
    void RowsChanged(TRowsChange change, int, int) noexcept override
    {
        if (change == TRowsChange::rcPosted && armed)
            locked = sqlite3_exec(other_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
        armed = false;
    }
    bool armed = true;
    bool locked = false;

private:
    sqlite3* other_ = nullptr;
};

TEST(WriteFollowsFileTest, RowsThatCouldNotBeReadAgainTakeNoChangeUntilTheyAre)
{
    TempDir dir;
    const std::string file = dir.File("playlist.db");
    ExecSql(file, Columns("UNIQUE", "") +
                      ";CREATE TRIGGER t AFTER UPDATE OF ATitel ON PLIst WHEN NEW.ATitel = 'go' BEGIN "
                      "DELETE FROM PLIst WHERE PLID = 3; END;"
                      "INSERT INTO PLIst (PLID, ATitel) VALUES (1, 'one'), (2, 'two'), (3, 'three');");
    PlaylistQuery q(file);
    LockOnPost lock(file);
    lock.SetDataSource(q.source);

    // The write lands; reading the rows again fails, and says so.
    q.query->SetRecNo(1);
    q.query->Edit();
    q.Field("ATitel").SetAsString("go");
    EXPECT_NE(FailureOf([&] { q.query->Post(); }), "no error");
    ASSERT_TRUE(lock.locked);
    EXPECT_EQ(q.query->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(q.query->RecordCount(), 3);

    // Still locked: the change is refused, the rows are kept.
    q.query->SetRecNo(RecNoOf(q, "3"));
    EXPECT_NE(FailureOf([&] { q.query->Edit(); }), "no error");
    EXPECT_EQ(q.query->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(q.query->RecordCount(), 3);
    lock.Unlock();
    EXPECT_EQ(FileRows(file), (std::vector<std::string>{"1|go|null|null", "2|two|null|null"}));

    // A new row takes the key 3: the change on the row shown with key 3 is
    // refused, and the rows shown are the file's.
    ExecSql(file, "INSERT INTO PLIst (PLID, ATitel) VALUES (3, 'NEWB');");
    q.query->SetRecNo(RecNoOf(q, "3"));
    EXPECT_EQ(FailureOf([&] { q.query->Edit(); }),
              "ZQuery1 : The row is no longer in the file as shown; the rows shown were read again");
    EXPECT_EQ(q.query->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(GridRows(q), FileRows(file));
    EXPECT_EQ(QuerySql(file, "SELECT ATitel FROM PLIst WHERE PLID = 3")[0][0], "NEWB");

    // From then on changes go through as ever, on the row acted on.
    ASSERT_NO_THROW(Title("3", "mine")(q));
    EXPECT_EQ(GridRows(q), FileRows(file));
    EXPECT_EQ(QuerySql(file, "SELECT ATitel FROM PLIst WHERE PLID = 3")[0][0], "mine");
    lock.SetDataSource(nullptr);
}

}  // namespace
}  // namespace pe
