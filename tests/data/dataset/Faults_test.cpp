// Faults around the playlist file while ZQuery1 edits it: other processes
// locking or changing the file, a folder that turns read-only, a full disk,
// a process killed in the middle of its writes, and damaged or hostile
// files. After every case the file is read back with a second connection
// and checked with PRAGMA integrity_check: the user's typed values are
// still in the dataset, and the file holds either the old or the new
// version of every row, never anything in between.
#include "data/PlaylistQueryFixture.h"
#include "data/base/Exceptions.h"
#include "support/ChildProcess.h"
#include "support/OtherProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <ostream>
#include <random>
#include <sched.h>
#include <signal.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pe {
namespace {

using test::CreatePlaylist;
using test::ExecSql;
using test::PlaylistQuery;
using test::QuerySql;
using test::Rows;
using test::TempDir;

std::string Integrity(const std::string& path)
{
    Rows rows = QuerySql(path, "PRAGMA integrity_check");
    return rows.empty() || !rows[0][0] ? "<nothing>" : *rows[0][0];
}

// Everything the user can lose: the playlist, and the table the hostile
// triggers write to when there is one.
Rows Contents(const std::string& path)
{
    Rows rows = QuerySql(path, "SELECT * FROM PLIst ORDER BY PLID");
    if (!QuerySql(path, "SELECT 1 FROM sqlite_master WHERE name = 'Log'").empty())
        for (auto& row : QuerySql(path, "SELECT * FROM Log"))
            rows.push_back(row);
    return rows;
}

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The message of the program's error that step raises; "no error" when it
// raises none. Any other kind of exception fails the test.
std::string FailureOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const Exception& error) {
        return error.Message();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "not one of the program's errors: " << error.what();
        return error.what();
    }
    return "no error";
}

const std::string kLocked = "SQL Error: " + std::string(sqlite3_errstr(SQLITE_BUSY));
const std::string kCountZero = "0 record(s) updated. Only one record should have been updated.";

using test::InChild;
using test::OtherProcess;

// Gives the calling process a private view of the mounts, so that what it
// mounts is seen by nobody else; false when the machine does not allow it.
bool PrivateMounts()
{
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

class FaultsTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.File("playlist.db");
};

// ---- Another process holds the file ----

struct LockCase {
    const char* name;
    const char* sql;  // run by the other process, which then keeps its lock
};

void PrintTo(const LockCase& c, std::ostream* os)
{
    *os << c.name;
}

class LockedFileTest : public FaultsTest, public ::testing::WithParamInterface<LockCase> {};

// While the other process holds its lock, every write fails with the
// engine's "locked" text and keeps what the user typed; once the lock is
// gone, the same operation (or simply moving on) writes it.
TEST_P(LockedFileTest, WritesFailWhileLockedAndSucceedAfterwards)
{
    CreatePlaylist(path, 3);
    PlaylistQuery q(path);
    TZQuery& query = *q.query;
    const Rows original = Contents(path);

    // An edited row: Post and a move both fail, the cursor stays.
    query.Edit();
    q.Field("ATitel").SetAsString("Typed while locked");
    q.Field("AOpenv").SetAsString("yes");
    {
        OtherProcess other(path, GetParam().sql);
        ASSERT_TRUE(other.Holding());
        EXPECT_EQ(FailureOf([&] { query.Post(); }), kLocked);
        EXPECT_EQ(FailureOf([&] { query.Next(); }), kLocked);
        EXPECT_EQ(query.State(), TDataSetState::dsEdit);
        EXPECT_EQ(query.RecNo(), 1);
        EXPECT_EQ(q.Text("ATitel"), "Typed while locked");
        EXPECT_EQ(q.Text("AOpenv"), "yes");
    }
    EXPECT_EQ(Contents(path), original);
    query.Next();  // moving again writes the row
    EXPECT_EQ(query.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(query.RecNo(), 2);
    EXPECT_EQ(QuerySql(path, "SELECT ATitel, AOpenv FROM PLIst WHERE PLID = 1"),
              (Rows{{"Typed while locked", "yes"}}));

    // A new row.
    const Rows afterEdit = Contents(path);
    query.Append();
    q.Field("PLID").SetAsString("40");
    q.Field("ATitel").SetAsString("New while locked");
    {
        OtherProcess other(path, GetParam().sql);
        ASSERT_TRUE(other.Holding());
        EXPECT_EQ(FailureOf([&] { query.Post(); }), kLocked);
        EXPECT_EQ(query.State(), TDataSetState::dsInsert);
        EXPECT_EQ(q.Text("PLID"), "40");
        EXPECT_EQ(q.Text("ATitel"), "New while locked");
    }
    EXPECT_EQ(Contents(path), afterEdit);
    query.Post();
    EXPECT_EQ(QuerySql(path, "SELECT ATitel FROM PLIst WHERE PLID = 40"), (Rows{{"New while locked"}}));

    // A delete.
    const Rows afterInsert = Contents(path);
    query.First();
    {
        OtherProcess other(path, GetParam().sql);
        ASSERT_TRUE(other.Holding());
        EXPECT_EQ(FailureOf([&] { query.Delete(); }), kLocked);
        EXPECT_EQ(query.RecordCount(), 4);
        EXPECT_EQ(q.Text("PLID"), "1");
    }
    EXPECT_EQ(Contents(path), afterInsert);
    query.Delete();
    EXPECT_EQ(QuerySql(path, "SELECT count(*) FROM PLIst WHERE PLID = 1"), (Rows{{"0"}}));
    EXPECT_EQ(Integrity(path), "ok");
}

INSTANTIATE_TEST_SUITE_P(
    Locks, LockedFileTest,
    ::testing::Values(LockCase{"Reader", "BEGIN; SELECT count(*) FROM PLIst;"},
                      LockCase{"Writer", "BEGIN IMMEDIATE; UPDATE PLIst SET Af1 = 'other' WHERE PLID = 2;"},
                      LockCase{"Exclusive", "BEGIN EXCLUSIVE;"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The folder turns read-only while the program runs ----

TEST_F(FaultsTest, FolderTurnsReadOnlyWhileRunning)
{
    CreatePlaylist(path, 3);
    const Rows original = Contents(path);
    const std::string folder = dir.Path();
    std::string outcome = InChild([&]() -> std::string {
        PlaylistQuery q(path);
        // From here on this process sees the folder read-only: a read-only
        // mount of it, or else the process turns into an ordinary user, who
        // may read the folder but not write it (and cannot turn back).
        bool remountable =
            PrivateMounts() && mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
            mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        if (!remountable && (chmod(folder.c_str(), 0755) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            return "skip: the folder could not be made read-only (" + std::string(strerror(errno)) + ")";
        std::string result;
        q.query->Edit();
        q.Field("ATitel").SetAsString("Typed on a read-only disk");
        result += FailureOf([&] { q.query->Post(); });
        result += q.query->State() == TDataSetState::dsEdit ? "|edit" : "|not edit";
        result += "|" + q.Text("ATitel");
        result += "|" + FailureOf([&] {
                      q.query->Cancel();
                      q.query->Delete();
                  });
        result += "|rows " + std::to_string(q.query->RecordCount());
        if (!remountable)
            return result;
        // Writable again: the same edit goes through.
        if (umount(folder.c_str()) != 0)
            return result + "|umount failed";
        q.query->First();
        q.query->Edit();
        q.Field("ATitel").SetAsString("Typed on a read-only disk");
        result += "|" + FailureOf([&] { q.query->Post(); });
        return result;
    });
    if (outcome.rfind("skip:", 0) == 0)
        GTEST_SKIP() << outcome;
    // The engine cannot create its journal in the folder: its own words,
    // which depend on how the folder refuses.
    std::string engine = "SQL Error: " + std::string(sqlite3_errstr(SQLITE_CANTOPEN));
    if (outcome.rfind(engine, 0) != 0)
        engine = "SQL Error: " + std::string(sqlite3_errstr(SQLITE_READONLY));
    const std::string refused = engine + "|edit|Typed on a read-only disk|" + engine + "|rows 3";
    Rows expectedRows = original;
    if (outcome == refused) {
        std::cout << "(the folder stayed read-only: the retry is not tried)\n";
    } else {
        EXPECT_EQ(outcome, refused + "|no error");
        expectedRows[0][1] = "Typed on a read-only disk";
    }
    EXPECT_EQ(Integrity(path), "ok");
    EXPECT_EQ(Contents(path), expectedRows);
}

// ---- Rows changed by another connection before an edit ----

struct ChangedRowCase {
    const char* name;
    const char* otherSql;  // run by another connection after the rows were read
    bool deleteRow;        // the user deletes row 2 instead of editing it
};

void PrintTo(const ChangedRowCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChangedRowTest : public FaultsTest, public ::testing::WithParamInterface<ChangedRowCase> {};

// The row the user works on is no longer where it was: the write changes
// nothing, says so with the count 0, and keeps the typed values (or the
// row); the other connection's change stands.
TEST_P(ChangedRowTest, FailsWithCountZeroAndKeepsTheValues)
{
    CreatePlaylist(path, 3);
    PlaylistQuery q(path);
    TZQuery& query = *q.query;
    query.Next();  // row PLID 2
    ExecSql(path, GetParam().otherSql);
    const Rows changedElsewhere = Contents(path);

    if (GetParam().deleteRow) {
        EXPECT_EQ(FailureOf([&] { query.Delete(); }), kCountZero);
        EXPECT_EQ(query.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(query.RecordCount(), 3);
        EXPECT_EQ(q.Text("PLID"), "2");
    } else {
        query.Edit();
        q.Field("ATitel").SetAsString("Typed");
        q.Field("Af6").SetAsString("also typed");
        EXPECT_EQ(FailureOf([&] { query.Post(); }), kCountZero);
        EXPECT_EQ(FailureOf([&] { query.Prior(); }), kCountZero);
        EXPECT_EQ(query.State(), TDataSetState::dsEdit);
        EXPECT_EQ(q.Text("ATitel"), "Typed");
        EXPECT_EQ(q.Text("Af6"), "also typed");
        query.Cancel();
        EXPECT_EQ(q.Text("ATitel"), "Title 2");
    }
    EXPECT_EQ(Contents(path), changedElsewhere);
    EXPECT_EQ(Integrity(path), "ok");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ChangedRowTest,
    ::testing::Values(
        ChangedRowCase{"DeletedBeforeAnEdit", "DELETE FROM PLIst WHERE PLID = 2", false},
        ChangedRowCase{"KeyChangedBeforeAnEdit", "UPDATE PLIst SET PLID = 20 WHERE PLID = 2", false},
        ChangedRowCase{"DeletedBeforeADelete", "DELETE FROM PLIst WHERE PLID = 2", true},
        ChangedRowCase{"KeyChangedBeforeADelete", "UPDATE PLIst SET PLID = 20 WHERE PLID = 2", true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The disk fills up during a write ----

TEST_F(FaultsTest, DiskFullFailsTheWriteAndLeavesTheFileWhole)
{
    const std::string small = dir.File("small");
    std::string outcome = InChild([&]() -> std::string {
        if (mkdir(small.c_str(), 0700) != 0 || !PrivateMounts() ||
            mount("tmpfs", small.c_str(), "tmpfs", 0, "size=512k") != 0)
            return "skip: no private tmpfs (" + std::string(strerror(errno)) + ")";
        const std::string db = small + "/playlist.db";
        CreatePlaylist(db, 3);
        const Rows before = Contents(db);
        PlaylistQuery q(db);
        // Whatever room is left goes to another file.
        const std::string filler = small + "/filler";
        int fd = open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
        const std::string block(4096, 'x');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        close(fd);

        const std::string big(200000, 'B');  // far more than is free
        std::string result;
        q.query->Edit();
        q.Field("ATitel").SetAsString(big);
        q.Field("APfad").SetAsString("/new/path.mp3");
        result += FailureOf([&] { q.query->Post(); });
        result += q.query->State() == TDataSetState::dsEdit ? "|edit" : "|not edit";
        result += q.Text("ATitel") == big ? "|typed kept" : "|typed lost";
        result += "|" + Integrity(db);
        result += Contents(db) == before ? "|file as before" : "|file changed";
        // Room again: the same post goes through.
        unlink(filler.c_str());
        result += "|" + FailureOf([&] { q.query->Post(); });
        Rows after = QuerySql(db, "SELECT length(ATitel), APfad FROM PLIst WHERE PLID = 1");
        result += "|" + after[0][0].value_or("NULL") + " " + after[0][1].value_or("NULL");
        result += "|" + Integrity(db);
        return result;
    });
    if (outcome.rfind("skip:", 0) == 0)
        GTEST_SKIP() << outcome;
    EXPECT_EQ(outcome, "SQL Error: " + std::string(sqlite3_errstr(SQLITE_FULL)) +
                           "|edit|typed kept|ok|file as before|no error|200000 /new/path.mp3|ok");
}

// ---- The program killed at random moments ----

// Version k of a row holds "T<k>-<id>" and "P<k>-<id>", both written by one
// post; a row that mixes two versions was half written. Gives k, or an
// empty text for a row that is not one whole version.
std::string Version(const test::Cell& title, const test::Cell& path)
{
    if (!title || !path || title->size() < 2 || path->size() < 2 || (*title)[0] != 'T' || (*path)[0] != 'P' ||
        title->substr(1) != path->substr(1))
        return "";
    const std::string rest = title->substr(1);
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == rest.size() ||
        rest.find_first_not_of("0123456789") != dash)
        return "";
    return rest.substr(0, dash);
}

// One editing run: the rows are edited, new rows appended and rows deleted
// through ZQuery1, one post after the other, until the process is killed.
[[noreturn]] void EditForever(const std::string& path, int firstVersion, int readyFd)
{
    try {
        PlaylistQuery q(path);
        TZQuery& query = *q.query;
        char ready = 'r';
        if (write(readyFd, &ready, 1) != 1)
            _exit(1);
        for (int k = firstVersion;; ++k) {
            const int rows = query.RecordCount();
            query.SetRecNo(1 + k % rows);
            if (k % 7 == 0) {
                query.Append();
                q.Field("ATitel").SetAsString("T" + std::to_string(k) + "-new");
                q.Field("APfad").SetAsString("P" + std::to_string(k) + "-new");
            } else if (k % 11 == 0 && rows > 10) {
                query.Delete();
                continue;
            } else {
                const std::string id = q.Text("PLID");
                query.Edit();
                q.Field("ATitel").SetAsString(test::Concat({"T", std::to_string(k), "-", id}));
                q.Field("APfad").SetAsString(test::Concat({"P", std::to_string(k), "-", id}));
            }
            query.Post();
        }
    } catch (...) {
        _exit(2);
    }
}

TEST_F(FaultsTest, KilledAtRandomMomentsLeavesEveryRowOldOrNew)
{
    std::string sql = std::string(test::kPlaylistSchema) + "BEGIN;";
    for (int i = 1; i <= 20; ++i)
        sql += "INSERT INTO PLIst (PLID, ATitel, APfad) VALUES (" + std::to_string(i) + ", 'T0-" +
               std::to_string(i) + "', 'P0-" + std::to_string(i) + "');";
    ExecSql(path, sql + "COMMIT;");

    const unsigned seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    int newest = 0;
    for (int round = 0; round < 20; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const int firstVersion = 1000 * (round + 1);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            EditForever(path, firstVersion, ready[1]);
        }
        close(ready[1]);
        char signal = 0;
        const bool started = read(ready[0], &signal, 1) == 1;
        close(ready[0]);
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 60000)(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(started) << "the editing run did not start (round " << round << ")";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the editing run stopped by itself with status " << status;

        ASSERT_EQ(Integrity(path), "ok") << "round " << round;
        for (const auto& row : QuerySql(path, "SELECT PLID, ATitel, APfad FROM PLIst")) {
            const std::string version = Version(row[1], row[2]);
            ASSERT_FALSE(version.empty())
                << "row " << row[0].value_or("NULL") << " half written: " << row[1].value_or("NULL") << " / "
                << row[2].value_or("NULL");
            newest = std::max(newest, std::stoi(version));
        }
    }
    EXPECT_GT(newest, 1000) << "no editing run got as far as one post";
}

// ---- Damaged files ----

struct DamagedCase {
    const char* name;
    std::function<std::string(const std::string& validFile)> bytes;  // the file's content
    std::string message;                                             // what the opening says
};

void PrintTo(const DamagedCase& c, std::ostream* os)
{
    *os << c.name;
}

class DamagedFileTest : public FaultsTest, public ::testing::WithParamInterface<DamagedCase> {};

// Opening the file, or reading its rows, fails with the engine's words and
// the file stays byte for byte as it was.
TEST_P(DamagedFileTest, ReadingFailsClearlyAndWritesNothing)
{
    const std::string valid = dir.File("valid.db");
    CreatePlaylist(valid, 400);
    const std::string content = GetParam().bytes(Bytes(valid));
    std::ofstream(path, std::ios::binary) << content;

    std::string message = FailureOf([&] {
        PlaylistQuery q(path);
        q.query->RecordCount();
    });
    EXPECT_EQ(message, GetParam().message);
    EXPECT_EQ(Bytes(path), content);
    EXPECT_NE(access((path + "-journal").c_str(), F_OK), 0);
}

std::string RandomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

const std::string kMalformed = "SQL Error: " + std::string(sqlite3_errstr(SQLITE_CORRUPT));
const std::string kNotADatabase = "SQL Error: " + std::string(sqlite3_errstr(SQLITE_NOTADB));
const std::string kNoTable = "SQL Error: " + std::string(sqlite3_errstr(SQLITE_ERROR));

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFileTest,
    ::testing::Values(
        DamagedCase{"Empty", [](const std::string&) { return std::string(); }, kNoTable},
        DamagedCase{"HeaderOnly", [](const std::string& f) { return f.substr(0, 100); }, kMalformed},
        DamagedCase{"FirstPageOnly", [](const std::string& f) { return f.substr(0, 4096); }, kMalformed},
        DamagedCase{"CutInTheMiddle", [](const std::string& f) { return f.substr(0, f.size() / 2 + 1); },
                    kMalformed},
        DamagedCase{"RandomBytes", [](const std::string&) { return RandomBytes(8192, 7); }, kNotADatabase},
        DamagedCase{"Text", [](const std::string&) { return std::string("PLID;ATitel\n1;Song\n"); },
                    kNotADatabase},
        DamagedCase{
            "SchemaPageScrambled",
            [](const std::string& f) { return f.substr(0, 100) + RandomBytes(3996, 11) + f.substr(4096); },
            kMalformed}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Hostile tables: triggers and defaults ----

enum class Operation { Edit, Insert, Delete };

struct HostileCase {
    const char* name;
    const char* sql;  // run on a fresh playlist of three rows before the program opens it
    Operation operation;
    std::string message;  // of the failed write
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostileTableTest : public FaultsTest, public ::testing::WithParamInterface<HostileCase> {};

const std::string kConstraint = "SQL Error: " + std::string(sqlite3_errstr(SQLITE_CONSTRAINT));

// The table's own rules refuse the write: the engine's words (or the row
// count), the typed values kept in edit or insert state, and nothing of the
// write left in the file, whatever the triggers did before refusing.
TEST_P(HostileTableTest, RefusedWriteKeepsTheValuesAndLeavesTheFileAsItWas)
{
    CreatePlaylist(path, 3);
    ExecSql(path, "CREATE TABLE Log (what TEXT);");
    ExecSql(path, GetParam().sql);
    const Rows original = Contents(path);
    PlaylistQuery q(path);
    TZQuery& query = *q.query;
    query.Next();  // PLID 2

    switch (GetParam().operation) {
    case Operation::Edit:
        query.Edit();
        q.Field("ATitel").SetAsString("Typed title");
        EXPECT_EQ(FailureOf([&] { query.Post(); }), GetParam().message);
        EXPECT_EQ(query.State(), TDataSetState::dsEdit);
        EXPECT_EQ(q.Text("ATitel"), "Typed title");
        query.Cancel();
        EXPECT_EQ(q.Text("ATitel"), "Title 2");
        break;
    case Operation::Insert:
        query.Insert();
        q.Field("ATitel").SetAsString("Typed title");
        EXPECT_EQ(FailureOf([&] { query.Post(); }), GetParam().message);
        EXPECT_EQ(query.State(), TDataSetState::dsInsert);
        EXPECT_EQ(q.Text("ATitel"), "Typed title");
        EXPECT_EQ(q.Text("PLID"), "");
        query.Cancel();
        EXPECT_EQ(query.RecordCount(), 3);
        break;
    case Operation::Delete:
        EXPECT_EQ(FailureOf([&] { query.Delete(); }), GetParam().message);
        EXPECT_EQ(query.RecordCount(), 3);
        EXPECT_EQ(q.Text("PLID"), "2");
        break;
    }
    EXPECT_EQ(query.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Contents(path), original);
    EXPECT_EQ(Integrity(path), "ok");
}

INSTANTIATE_TEST_SUITE_P(
    Tables, HostileTableTest,
    ::testing::Values(
        HostileCase{
            "TriggerRaisesOnUpdate",
            "CREATE TRIGGER NoEdits BEFORE UPDATE ON PLIst BEGIN SELECT RAISE(ABORT, 'no edits'); END;",
            Operation::Edit, kConstraint},
        HostileCase{"TriggerRaisesOnInsert",
                    "CREATE TRIGGER NoRows BEFORE INSERT ON PLIst BEGIN SELECT RAISE(ABORT, 'no rows'); END;",
                    Operation::Insert, kConstraint},
        HostileCase{"TriggerRaisesOnDelete",
                    "CREATE TRIGGER Keep BEFORE DELETE ON PLIst BEGIN SELECT RAISE(ROLLBACK, 'kept'); END;",
                    Operation::Delete, kConstraint},
        // RAISE(FAIL) keeps what the statement did before it; the program
        // must not commit that half.
        HostileCase{
            "TriggerWritesThenFails",
            "CREATE TRIGGER Late AFTER UPDATE ON PLIst BEGIN INSERT INTO Log VALUES ('written'); "
            "UPDATE PLIst SET Af1 = 'touched' WHERE PLID <> new.PLID; SELECT RAISE(FAIL, 'late'); END;",
            Operation::Edit, kConstraint},
        HostileCase{"TriggerInsertsThenFails",
                    "CREATE TRIGGER Late AFTER INSERT ON PLIst BEGIN INSERT INTO Log VALUES ('written'); "
                    "SELECT RAISE(FAIL, 'late'); END;",
                    Operation::Insert, kConstraint},
        HostileCase{"TriggerIgnoresTheUpdate",
                    "CREATE TRIGGER Skip BEFORE UPDATE ON PLIst BEGIN INSERT INTO Log VALUES ('seen'); "
                    "SELECT RAISE(IGNORE); END;",
                    Operation::Edit, kCountZero},
        HostileCase{"TriggerIgnoresTheDelete",
                    "CREATE TRIGGER Stay BEFORE DELETE ON PLIst BEGIN INSERT INTO Log VALUES ('seen'); "
                    "SELECT RAISE(IGNORE); END;",
                    Operation::Delete, kCountZero},
        HostileCase{
            "DefaultThatFailsWhenComputed",
            "ALTER TABLE PLIst RENAME TO Old; CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, "
            "ATitel TEXT, APfad TEXT DEFAULT (abs(-9223372036854775807 - 1)), ARegist TEXT, AOpenv TEXT, "
            "Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT); "
            "INSERT INTO PLIst SELECT * FROM Old; DROP TABLE Old;",
            Operation::Insert, kNoTable},
        HostileCase{
            "NotNullWithoutDefault",
            "ALTER TABLE PLIst RENAME TO Old; CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, "
            "ATitel TEXT, APfad TEXT, ARegist TEXT, AOpenv TEXT, Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, "
            "Af5 TEXT, Af6 TEXT NOT NULL); INSERT INTO PLIst SELECT PLID, ATitel, APfad, ARegist, AOpenv, "
            "Af1, Af2, Af3, Af4, Af5, '' FROM Old; DROP TABLE Old;",
            Operation::Insert, kConstraint},
        HostileCase{
            "CheckConstraint",
            "ALTER TABLE PLIst RENAME TO Old; CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, "
            "ATitel TEXT CHECK (length(ATitel) < 8), APfad TEXT, ARegist TEXT, AOpenv TEXT, Af1 TEXT, "
            "Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT); INSERT INTO PLIst SELECT * FROM Old; "
            "DROP TABLE Old;",
            Operation::Edit, kConstraint}),
    [](const auto& info) { return std::string(info.param.name); });

// Default texts full of SQL punctuation and words are computed as the
// values they declare, and nothing else runs.
TEST_F(FaultsTest, HostileDefaultTextsOnlyFillTheirColumns)
{
    ExecSql(
        path,
        "CREATE TABLE Log (what TEXT); INSERT INTO Log VALUES ('keep me');"
        "CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, "
        "ATitel TEXT DEFAULT '; DELETE FROM Log; --', "
        "APfad TEXT DEFAULT 'It''s \"quoted\" /* not a comment */', "
        "ARegist TEXT DEFAULT (char(59) || ' DROP TABLE Log'), AOpenv TEXT DEFAULT (1 /* ; */), "
        "Af1 TEXT DEFAULT x'00ff', Af2 TEXT DEFAULT (length(random()) > 0), Af3 TEXT, Af4 TEXT, Af5 TEXT, "
        "Af6 TEXT DEFAULT CURRENT_DATE);");
    PlaylistQuery q(path);
    q.query->Append();
    q.Field("Af3").SetAsString("typed");
    q.query->Post();
    Rows row = QuerySql(path, "SELECT ATitel, APfad, ARegist, AOpenv, hex(Af1), Af2, Af3, Af6 = date('now') "
                              "FROM PLIst");
    EXPECT_EQ(row, (Rows{{"; DELETE FROM Log; --", "It's \"quoted\" /* not a comment */", "; DROP TABLE Log",
                          "1", "00FF", "1", "typed", "1"}}));
    EXPECT_EQ(q.Text("ATitel"), "; DELETE FROM Log; --");
    EXPECT_EQ(QuerySql(path, "SELECT what FROM Log"), (Rows{{"keep me"}}));
    EXPECT_EQ(Integrity(path), "ok");
}

// The file is overwritten by another program while rows are shown: the
// next write fails with the engine's words, keeps the typed values and
// does not write over what the other program left.
TEST_F(FaultsTest, FileOverwrittenWhileRunning)
{
    CreatePlaylist(path, 3);
    PlaylistQuery q(path);
    const std::string garbage = RandomBytes(Bytes(path).size(), 3);
    {
        std::ofstream out(path, std::ios::binary | std::ios::in);
        out << garbage;
    }
    q.query->Edit();
    q.Field("ATitel").SetAsString("Typed");
    EXPECT_EQ(FailureOf([&] { q.query->Post(); }), kNotADatabase);
    EXPECT_EQ(q.query->State(), TDataSetState::dsEdit);
    EXPECT_EQ(q.Text("ATitel"), "Typed");
    EXPECT_EQ(Bytes(path), garbage);
}

}  // namespace
}  // namespace pe
