/*
 * Checks the program's connection object against real files: loading the library, opening and
 * setup statements, stored settings, error texts, table information and closing. A StatementLog
 * attached before Connect records the SQL that reaches the engine, and many tests compare that
 * list whole. EngineAccess gives the raw handle and function table where a test has to look below
 * the classes. The library is shared by the process, so the fixture unloads it before each test
 * and measures its counters as differences. Failed opens and closes are also checked for handles
 * or memory left behind.
 */
#include "data/engine/EngineAccess.h"
#include "data/engine/TZConnection.h"

#include "data/base/Exceptions.h"
#include "data/dataset/TDataSet.h"
#include "data/engine/DriverManager.h"
#include "data/engine/SqliteApi.h"
#include "data/engine/SqliteLibrary.h"
#include "data/engine/Statement.h"
#include "support/OtherProcess.h"
#include "support/ReadOnlyFolder.h"
#include "support/StatementLog.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace pe {
namespace {

using Texts = std::vector<std::string>;

// Chosen through a LibLocation entry by the tests that need an engine without sqlite3_open_v2 or
// sqlite3_errstr.
const std::string kShim = std::string(FIXTURE_DIR) + "/libsqlite_without_errstr.so";
// The file's foreign keys are enforced unless a setting turns them off.
const Texts kSetupStatements = {"PRAGMA cache_size = 10000", "PRAGMA show_datatypes = ON",
                                "PRAGMA foreign_keys = 1"};

// This and the next helpers build values as SetProperty receives them. The kind matters as much as
// the content: the text "yes" is refused where a Boolean is wanted.
PropValue Identifier(const std::string& text)
{
    PropValue value;
    value.kind = PropValue::Kind::Identifier;
    value.text = text;
    return value;
}

PropValue String(const std::string& text)
{
    PropValue value;
    value.kind = PropValue::Kind::String;
    value.text = text;
    return value;
}

PropValue Boolean(bool flag)
{
    PropValue value;
    value.kind = PropValue::Kind::Boolean;
    value.boolean = flag;
    return value;
}

// Sets no kind, so it relies on a new PropValue being an integer.
PropValue Integer(std::int64_t number)
{
    PropValue value;
    value.integer = number;
    return value;
}

PropValue StringList(Texts lines)
{
    PropValue value;
    value.kind = PropValue::Kind::StringList;
    value.items = std::move(lines);
    return value;
}

// Compares the start of the text only, ignoring case: "begin exclusive" counts, a BEGIN further
// inside does not. The parameter is taken by value because the copy is changed to upper case.
bool IsTransactionStatement(std::string sql)
{
    std::transform(sql.begin(), sql.end(), sql.begin(), [](unsigned char c) { return std::toupper(c); });
    for (const char* word : {"BEGIN", "COMMIT", "END", "ROLLBACK", "SAVEPOINT", "RELEASE"})
        if (sql.rfind(word, 0) == 0)
            return true;
    return false;
}

// Memory the loaded engine holds; a handle left open keeps some.
long long EngineMemory()
{
    // Asks the library the program loaded at run time, since that is the one whose memory is of
    // interest. The result is -1 when the function is not found.
    auto memoryUsed = reinterpret_cast<sqlite3_int64 (*)()>(
        dlsym(SqliteLibrary::Process().NativeHandle(), "sqlite3_memory_used"));
    return memoryUsed ? memoryUsed() : -1;
}

class TZConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterDatabaseDrivers();
        // Every test starts without a loaded library, also when the tests
        // share one process.
        SqliteLibrary::UnloadProcessLibrary();
        // The library's counters may include earlier tests in the same process, so their values
        // are noted here and the helpers return the difference. Unloading comes first, so that
        // each test has to search anew.
        searchesBefore_ = SqliteLibrary::Process().SearchCount();
        handlesBefore_ = SqliteLibrary::Process().OpenHandles();
    }

    // Failed searches count as well as successful ones.
    int Searches() const { return SqliteLibrary::Process().SearchCount() - searchesBefore_; }

    // A connection configured like the stored one, on a file of the test.
    std::unique_ptr<TZConnection> MakeConnection(const std::string& path,
                                                 Texts properties = {"AutoEncodeStrings="})
    {
        auto connection = std::make_unique<TZConnection>(nullptr);
        connection->SetName("ZConnection1");
        connection->SetProtocol("sqlite-3");
        connection->SetDatabase(path);
        connection->Properties() = std::move(properties);
        return connection;
    }

    // A new playlist file (playlist.db for the first one of a test).
    std::string Playlist(int rows = 3)
    {
        // The first call sees 0 and gives playlist.db. The second sees 1, has raised files_ to 2
        // by the time the name is built, and gives playlist2.db.
        std::string path =
            dir_.File(files_++ == 0 ? "playlist.db" : "playlist" + std::to_string(files_) + ".db");
        test::CreatePlaylist(path, rows);
        return path;
    }

    // Handles open on the process library that this test opened.
    int OpenHandles() const { return SqliteLibrary::Process().OpenHandles() - handlesBefore_; }

    test::TempDir dir_;
    int searchesBefore_ = 0;
    int handlesBefore_ = 0;
    int files_ = 0;
};

TEST_F(TZConnectionTest, OpenSendsExactlyTheTwoSetupStatementsAndCloseNone)
{
    auto connection = MakeConnection(Playlist());
    // The log is attached before Connect, because the setup statements are sent during the
    // opening.
    test::StatementLog log(*connection);
    connection->Connect();
    ASSERT_TRUE(connection->Connected());
    ASSERT_TRUE(log.Available());
    EXPECT_EQ(log.Statements(), kSetupStatements);
    // A value other than 0 means autocommit, so the opening left no transaction behind.
    EXPECT_NE(EngineAccess::Api(*connection).get_autocommit(EngineAccess::Handle(*connection)), 0);

    // The cache size really reached the engine.
    log.Clear();
    Statement cacheSize(*connection, "PRAGMA cache_size");
    ASSERT_EQ(EngineAccess::Api(*connection).step(Opaque(EngineAccess::Handle(cacheSize))), SQLITE_ROW);
    EXPECT_EQ(EngineAccess::Api(*connection).column_int64(Opaque(EngineAccess::Handle(cacheSize)), 0), 10000);

    log.Clear();
    connection->Disconnect();
    EXPECT_FALSE(connection->Connected());
    // cacheSize is still a living object here. Disconnect has finalized its engine statement and
    // cleared its handle, so its destructor has nothing left to finalize.
    EXPECT_EQ(EngineAccess::Handle(cacheSize), nullptr) << "closing finalizes the statements still open";
    EXPECT_TRUE(log.Statements().empty());
}

// Every engine call of the program is made on the main thread, so the handle
// is opened without a mutex of its own, and otherwise as the plain open
// does: a missing file is created, then read and written. A library without
// sqlite3_open_v2 gets the plain open.
TEST_F(TZConnectionTest, TheHandleIsOpenedWithoutAMutexOfItsOwn)
{
    // Such a library never gives a handle a mutex, so the check for a null one would prove
    // nothing.
    if (sqlite3_threadsafe() == 0)
        GTEST_SKIP() << "the library is built without any mutex";
    const std::string path = dir_.File("new.db");
    auto connection = MakeConnection(path);
    connection->Connect();
    EXPECT_EQ(sqlite3_db_mutex(EngineAccess::Handle(*connection)), nullptr);
    EXPECT_TRUE(std::filesystem::exists(path)) << "a missing file is created";
    Statement create(*connection, "CREATE TABLE t (a)");
    // Creating a table ends with the done code, which Check lets pass like a row; any error code
    // would throw.
    connection->Check(EngineAccess::Api(*connection).step(Opaque(EngineAccess::Handle(create))));
    create.Finalize();
    connection->Disconnect();
    // Opens the file by its path once more, so the table must have been written to disk and not
    // just be known to the closed connection.
    EXPECT_EQ(test::QuerySql(path, "SELECT count(*) FROM t")[0][0], "0");

    // A loaded library is kept and not searched again, so without this the LibLocation entry below
    // would have no effect.
    SqliteLibrary::UnloadProcessLibrary();
    auto plain = MakeConnection(Playlist(), {"AutoEncodeStrings=", "LibLocation=" + kShim});
    plain->Connect();
    ASSERT_EQ(SqliteLibrary::Process().LoadedName(), kShim);
    EXPECT_EQ(SqliteLibrary::Process().Api().open_v2, nullptr);
    // The plain open takes the library's default threading mode, so the handle has a mutex here,
    // unlike the one above.
    EXPECT_NE(sqlite3_db_mutex(EngineAccess::Handle(*plain)), nullptr);
}

TEST_F(TZConnectionTest, ReadingAndClosingSendNoTransactionStatement)
{
    auto connection = MakeConnection(Playlist(5));
    test::StatementLog log(*connection);
    connection->Connect();
    {
        Statement select(*connection, "SELECT * FROM PLIst");
        int rows = 0;
        while (EngineAccess::Api(*connection).step(Opaque(EngineAccess::Handle(select))) == SQLITE_ROW)
            ++rows;
        EXPECT_EQ(rows, 5);
    }
    const auto& columns = connection->TableInfo("main", "PLIst");
    connection->TableInfo("main", "PLIst");
    ASSERT_EQ(columns.size(), 11u);
    EXPECT_EQ(columns[0].name, "PLID");
    EXPECT_EQ(columns[0].pk, 1);
    EXPECT_EQ(columns[1].name, "ATitel");
    EXPECT_EQ(columns[1].pk, 0);
    connection->Disconnect();

    // The list is compared in order and whole, so an additional statement anywhere between opening
    // and closing fails the test.
    Texts expected = kSetupStatements;
    expected.push_back("SELECT * FROM PLIst");
    // Read once while connected, with the schema cookie it was read under.
    expected.push_back("PRAGMA main.schema_version");
    expected.push_back("PRAGMA main.table_info('PLIst')");
    EXPECT_EQ(log.Statements(), expected);
    for (const std::string& sql : log.Statements())
        EXPECT_FALSE(IsTransactionStatement(sql)) << sql;
}

TEST_F(TZConnectionTest, TableInfoKeepsQuotesInTheTableNameInsideTheText)
{
    std::string path = dir_.File("quotes.db");
    test::ExecSql(path, "CREATE TABLE \"it's\" (a INTEGER NOT NULL DEFAULT 7, b TEXT)");
    auto connection = MakeConnection(path);
    connection->Connect();
    const auto& columns = connection->TableInfo("main", "it's");
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].name, "a");
    EXPECT_EQ(columns[0].declaredType, "INTEGER");
    EXPECT_TRUE(columns[0].notNull);
    // The default is kept as the text of the declaration, "7" and not a number. A column without a
    // default gives nullopt, which differs from an empty text.
    EXPECT_EQ(columns[0].defaultText, std::optional<std::string>("7"));
    EXPECT_EQ(columns[1].defaultText, std::nullopt);
    // The name contains characters that would close the literal if copied as they are. Taken as a
    // plain name it matches no table, and an unknown table gives an empty list, not an error.
    EXPECT_TRUE(connection->TableInfo("main", "it's') --").empty());
}

TEST_F(TZConnectionTest, ConnectingAnOpenConnectionSendsNothingAndSearchesNoLibrary)
{
    auto connection = MakeConnection(Playlist());
    test::StatementLog log(*connection);
    connection->SetConnected(true);
    // An unchanged handle shows that the second and third request did not close and reopen the
    // connection.
    sqlite3* handle = EngineAccess::Handle(*connection);
    log.Clear();
    connection->SetConnected(true);
    connection->Connect();
    EXPECT_EQ(EngineAccess::Handle(*connection), handle);
    EXPECT_TRUE(log.Statements().empty());
    EXPECT_EQ(Searches(), 1);

    // Closed and opened again: the loaded library is used, not searched.
    connection->SetConnected(false);
    connection->SetConnected(true);
    EXPECT_TRUE(connection->Connected());
    EXPECT_EQ(Searches(), 1);
    // The log was cleared before the two requests that had no effect, so these statements come
    // from the reopening alone. The setup is sent again because such settings belong to the
    // handle.
    EXPECT_EQ(log.Statements(), kSetupStatements);
}

TEST_F(TZConnectionTest, StoredSettingsOpenOnlyWhenLoadingEnds)
{
    std::string path = Playlist();
    TZConnection connection(nullptr);
    test::StatementLog log(connection);
    LoadContext context;
    // From here until Loaded the connection only stores its settings. Connected arrives before
    // Database and Protocol, so opening at once would happen without the file and the driver.
    connection.BeginLoading();
    connection.SetProperty("ControlsCodePage", Identifier("cCP_UTF8"), context);
    connection.SetProperty("AutoEncodeStrings", Boolean(false), context);
    // A false AutoEncodeStrings is stored as an entry with an empty value. The Properties.Strings
    // value that follows contains the same entry, and the final list still has it once.
    EXPECT_EQ(connection.Properties(), Texts{"AutoEncodeStrings="});
    connection.SetProperty("Properties.Strings", StringList({"AutoEncodeStrings="}), context);
    connection.SetProperty("Connected", Boolean(true), context);
    connection.SetProperty("Port", Integer(0), context);
    connection.SetProperty("Database", String(path), context);
    connection.SetProperty("Protocol", String("sqlite-3"), context);
    connection.SetProperty("left", Integer(96), context);
    connection.SetProperty("top", Integer(32), context);
    EXPECT_FALSE(connection.Connected());
    // Not even the library is loaded during loading, so a setting read later can still choose
    // another one.
    EXPECT_FALSE(SqliteLibrary::Process().Loaded());

    connection.Loaded();
    EXPECT_TRUE(connection.Connected());
    EXPECT_EQ(connection.Properties(), Texts{"AutoEncodeStrings="});
    EXPECT_EQ(connection.Database(), path);
    EXPECT_EQ(log.Statements(), kSetupStatements);
}

TEST_F(TZConnectionTest, DatabaseDefaultsToTheConfiguredPath)
{
    TZConnection connection(nullptr);
    EXPECT_EQ(connection.Database(), PLAYLISTEDIT_DATABASE);
    LoadContext context;
    // A different path is set first, so that the next step shows a real change back and not just
    // the default.
    connection.SetProperty("Database", String("/elsewhere/x.db"), context);
    // kConfiguredDatabase is a marker and not a path: storing it makes Database give the
    // configured path again.
    connection.SetProperty("Database", String(TZConnection::kConfiguredDatabase), context);
    EXPECT_EQ(connection.Database(), PLAYLISTEDIT_DATABASE);
}

TEST_F(TZConnectionTest, BadStoredSettingsAreClearErrors)
{
    struct Case {
        const char* property;
        PropValue value;
    };
    // The cases mix two kinds of mistake. Some values have the wrong type, such as text for
    // Connected or a number for Database; others have a fitting type but are not accepted, such as
    // port -1 or the code page cGET_ACP.
    const Case cases[] = {
        {"ControlsCodePage", Identifier("cGET_ACP")},
        {"Connected", String("yes")},
        {"Port", Integer(-1)},
        {"Database", Integer(3)},
        {"HostName", String("localhost")},
        {"left", String("96")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        TZConnection connection(nullptr);
        LoadContext context;
        // Loading mode shows that a bad value is refused when it is read and not put off until
        // Loaded.
        connection.BeginLoading();
        EXPECT_THROW(connection.SetProperty(c.property, c.value, context), EReadError);
    }
}

TEST_F(TZConnectionTest, PropertiesChooseTheOptionalSetupStatements)
{
    struct Case {
        Texts properties;
        Texts statements;
    };
    const std::string setup0 = kSetupStatements[0], datatypes = kSetupStatements[1], fk = kSetupStatements[2];
    // The order of the statements is fixed and does not follow the properties: cache size,
    // synchronous, locking mode, datatypes, foreign keys. A cache size that is no whole number,
    // such as 12x, falls back to 10000, while -500 is sent as it is. For foreign keys only the off
    // case sends 0; yes, 7 and an empty value send 1. Entries such as busytimeout add no
    // statement.
    const Case cases[] = {
        {{"cache_size=2000"}, {"PRAGMA cache_size = 2000", datatypes, fk}},
        {{"cache_size=big"}, {setup0, datatypes, fk}},
        {{"cache_size=12x"}, {setup0, datatypes, fk}},
        {{"cache_size=-500"}, {"PRAGMA cache_size = -500", datatypes, fk}},
        // The one strict reading of whole numbers: one sign, decimal digits.
        {{"cache_size=+-5"}, {setup0, datatypes, fk}},
        {{"cache_size=0x10"}, {setup0, datatypes, fk}},
        {{"synchronous=OFF", "locking_mode=NORMAL"},
         {setup0, "PRAGMA synchronous = OFF", "PRAGMA locking_mode = NORMAL", datatypes, fk}},
        {{"locking_mode=EXCLUSIVE", "synchronous=1"},
         {setup0, "PRAGMA synchronous = 1", "PRAGMA locking_mode = EXCLUSIVE", datatypes, fk}},
        {{"synchronous=", "locking_mode="}, {setup0, datatypes, fk}},
        {{"foreign_keys=yes"}, {setup0, datatypes, fk}},
        {{"FOREIGN_KEYS=7"}, {setup0, datatypes, fk}},
        {{"foreign_keys=off"}, {setup0, datatypes, "PRAGMA foreign_keys = 0"}},
        {{"foreign_keys="}, {setup0, datatypes, fk}},
        {{"busytimeout=100", "encrypted=TRUE", "PWD=secret"}, {setup0, datatypes, fk}},
        {{"AutoEncodeStrings=ON", "controls_cp=GET_ACP", "codepage=latin1"}, {setup0, datatypes, fk}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.properties.front());
        // Each case gets a new file, so a setting that the engine stores or locks cannot affect
        // the next case.
        auto connection = MakeConnection(Playlist(), c.properties);
        test::StatementLog log(*connection);
        connection->Connect();
        EXPECT_EQ(log.Statements(), c.statements);
    }
}

TEST_F(TZConnectionTest, SettingsThatWouldChangeTheStatementAreRefused)
{
    auto connection = MakeConnection(Playlist(), {"synchronous=OFF; DROP TABLE PLIst"});
    EXPECT_THROW(connection->Connect(), EZSQLException);
    EXPECT_FALSE(connection->Connected());
    EXPECT_EQ(test::QuerySql(dir_.File("playlist.db"), "SELECT count(*) FROM PLIst")[0][0], "3");
}

TEST_F(TZConnectionTest, LoginEntriesMoveOutOfProperties)
{
    auto connection = MakeConnection(Playlist(), {"AutoEncodeStrings=", "UID=alice", "PWD=secret",
                                                  "LibLocation=libsqlite3.so.0", "cache_size=500"});
    connection->Connect();
    // UID, PWD and LibLocation leave the list and go to members of their own, while the other
    // entries keep their order. The library location has to be taken out before the search, as the
    // loaded name shows.
    EXPECT_EQ(connection->Properties(), (Texts{"AutoEncodeStrings=", "cache_size=500"}));
    EXPECT_EQ(connection->User(), "alice");
    EXPECT_EQ(connection->LibraryLocation(), "libsqlite3.so.0");
    EXPECT_EQ(SqliteLibrary::Process().LoadedName(), "libsqlite3.so.0");

    TZConnection stored(nullptr);
    LoadContext context;
    // The longer names username and password are treated the same way. This connection is never
    // opened, so the entries move when the setting is stored and not during Connect.
    stored.SetProperty("Properties.Strings", StringList({"username=bob", "password=x", "busytimeout=5"}),
                       context);
    EXPECT_EQ(stored.Properties(), Texts{"busytimeout=5"});
    EXPECT_EQ(stored.User(), "bob");
}

TEST_F(TZConnectionTest, OpenFailuresGiveTheEngineTextAndLeaveNothingOpen)
{
    std::filesystem::create_directory(dir_.File("folder"));
    // SQLite does not read the file when it opens a handle. The wrong header is noticed by the
    // first setup statement that needs the file, so Connect fails with a handle already open and
    // must close it.
    std::ofstream(dir_.File("text.db")) << std::string(4096, 'x');
    struct Case {
        const char* what;
        std::string path;
        std::string message;  // empty: the open succeeds
        int code;
        bool fileAfter;
    };
    const Case cases[] = {
        {"folder does not exist", dir_.File("missing/playlist.db"), "SQL Error: unable to open database file",
         SQLITE_CANTOPEN, false},
        {"not a database", dir_.File("text.db"), "SQL Error: file is not a database", SQLITE_NOTADB, true},
        {"file missing in an existing folder", dir_.File("folder/new.db"), "", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto connection = MakeConnection(c.path);
            // The first attempt brings the engine up; the second shows that
            // a failed open gives back everything it took.
            long long before = EngineMemory();
            // A missing file in an existing folder is no error, because the engine creates it. The
            // connection closes when it goes out of scope at the continue.
            if (c.message.empty()) {
                EXPECT_NO_THROW(connection->Connect());
                EXPECT_TRUE(connection->Connected());
                continue;
            }
            try {
                connection->Connect();
                ADD_FAILURE() << "the open succeeded";
            } catch (const EZSQLException& error) {
                EXPECT_EQ(error.Message(), c.message);
                EXPECT_EQ(error.ErrorCode(), c.code);
            }
            EXPECT_FALSE(connection->Connected());
            // In the folder case the open itself fails, yet SQLite usually gives out a handle even
            // then, and it has to be closed like any other.
            EXPECT_EQ(OpenHandles(), 0);
            if (attempt == 1) {
                EXPECT_EQ(EngineMemory(), before) << "a handle was left open";
            }
        }
        // fileAfter tells whether the file exists at the end: nothing appears where the folder is
        // missing, and text.db is left in place after its failure.
        EXPECT_EQ(std::filesystem::exists(c.path), c.fileAfter);
    }
    // The engine creates the file but writes its first page only with the first change, so the
    // setup statements must not change the database.
    EXPECT_EQ(std::filesystem::file_size(dir_.File("folder/new.db")), 0u) << "opening writes nothing";
}

TEST_F(TZConnectionTest, DatabaseLockedByAnotherProcessFailsAtOnce)
{
    std::string path = Playlist();
    test::OtherProcess lock(path, "BEGIN EXCLUSIVE");
    // Makes sure the lock is held before the connection tries; otherwise the test could pass or
    // fail by timing.
    ASSERT_TRUE(lock.Holding());
    auto connection = MakeConnection(path);
    try {
        connection->Connect();
        ADD_FAILURE() << "the open succeeded";
    } catch (const EZSQLException& error) {
        EXPECT_EQ(error.Message(), "SQL Error: database is locked");
        // Without a busytimeout entry the engine does not wait, so the first statement that has to
        // read the file ends with the busy code.
        EXPECT_EQ(error.ErrorCode(), SQLITE_BUSY);
    }
    EXPECT_FALSE(connection->Connected());
    EXPECT_EQ(OpenHandles(), 0);
}

TEST_F(TZConnectionTest, BusyTimeoutMakesTheOpenWaitForTheLock)
{
    std::string path = Playlist();
    test::OtherProcess lock(path, "BEGIN EXCLUSIVE");
    ASSERT_TRUE(lock.Holding());
    auto connection = MakeConnection(path, {"AutoEncodeStrings=", "busytimeout=300"});
    auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(connection->Connect(), EZSQLException);
    // Only a lower limit is checked, because a busy machine may take longer than 300 milliseconds.
    // The steady clock is not affected when the system time is set.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

TEST_F(TZConnectionTest, ReadOnlyFileOpensAndTheFirstWriteFails)
{
    std::string path = Playlist();
    // The body gathers what happened in one string, including the text of an exception, so the
    // order of events can be compared whole after it returns.
    std::string result = test::RunWithReadOnlyFolder(dir_.Path(), [&] {
        std::string outcome;
        try {
            auto connection = MakeConnection(path);
            test::StatementLog log(*connection);
            connection->Connect();
            outcome = "opened";
            for (const std::string& sql : log.Statements())
                outcome += "|" + sql;
            Statement select(*connection, "SELECT count(*) FROM PLIst");
            // Check lets the row code pass, so the count can be read from the row on which the
            // statement now stands.
            connection->Check(EngineAccess::Api(*connection).step(Opaque(EngineAccess::Handle(select))));
            outcome +=
                "|rows " +
                std::to_string(
                    EngineAccess::Api(*connection).column_int64(Opaque(EngineAccess::Handle(select)), 0));
            // Ends the read before the DELETE is tried, so the error that follows can only concern
            // the write.
            select.Finalize();
            Statement remove(*connection, "DELETE FROM PLIst");
            // Expected to throw here: opening and reading work on a read-only file, and the
            // refusal comes with the first change. If the DELETE passed, "|written" would end the
            // string and the comparison would fail.
            connection->Check(EngineAccess::Api(*connection).step(Opaque(EngineAccess::Handle(remove))));
            outcome += "|written";
        } catch (const std::exception& error) {
            outcome += std::string("|") + error.what();
        }
        return outcome;
    });
    // The helper answers with a text that begins with "skip:" when the folder cannot be made
    // read-only, which says nothing about the connection.
    if (result.rfind("skip:", 0) == 0) {
        GTEST_SKIP() << result;
    }
    EXPECT_EQ(result,
              "opened|PRAGMA cache_size = 10000|PRAGMA show_datatypes = ON|PRAGMA foreign_keys = 1|rows 3|"
              "SQL Error: attempt to write a readonly database");
    EXPECT_EQ(test::QuerySql(path, "SELECT count(*) FROM PLIst")[0][0], "3");
}

TEST_F(TZConnectionTest, ResultCodeCheckTexts)
{
    struct Case {
        int code;
        const char* text;  // null: passes
    };
    // Codes 0, 100 and 101 stand for success, a row and the end of the rows, so Check must not
    // throw for them.
    const Case withErrstr[] = {
        {0, nullptr},
        {100, nullptr},
        {101, nullptr},
        {1, "SQL logic error"},
        {5, "database is locked"},
        {7, "out of memory"},
        {14, "unable to open database file"},
        {26, "file is not a database"},
    };
    // These are the connection's own texts. They differ from the library's for some codes: 1 adds
    // "or missing database" and 26 adds "is encrypted or". Codes without an entry, also negative
    // and extended ones such as SQLITE_IOERR_READ, give "unknown error".
    const Case fallback[] = {
        {100, nullptr},
        {101, nullptr},
        {1, "SQL logic error or missing database"},
        {5, "database is locked"},
        {7, "out of memory"},
        {12, "table or record not found"},
        {26, "file is encrypted or is not a database"},
        {27, "unknown error"},
        {SQLITE_IOERR_READ, "unknown error"},
        {-1, "unknown error"},
    };
    auto check = [](const TZConnection& connection, const Case& c) {
        SCOPED_TRACE(c.code);
        try {
            connection.Check(c.code);
            EXPECT_EQ(c.text, nullptr) << "code passed";
        } catch (const EZSQLException& error) {
            // A fatal assertion leaves only this lambda, so the remaining codes are still checked.
            ASSERT_NE(c.text, nullptr) << error.what();
            EXPECT_EQ(error.Message(), std::string("SQL Error: ") + c.text);
            EXPECT_EQ(error.ErrorCode(), c.code);
        }
    };
    auto connection = MakeConnection(Playlist());
    connection->Connect();
    for (const Case& c : withErrstr)
        check(*connection, c);
    // Without a handle the library's texts are not used.
    connection->Disconnect();
    for (const Case& c : fallback)
        check(*connection, c);
}

TEST_F(TZConnectionTest, LibraryWithoutErrstrUsesTheFallbackTexts)
{
    std::filesystem::create_directory(dir_.File("folder"));
    std::ofstream(dir_.File("text.db")) << std::string(4096, 'x');
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {dir_.File("missing/playlist.db"), "SQL Error: unable to open database file"},
        {dir_.File("text.db"), "SQL Error: file is encrypted or is not a database"},
    };
    // The first round loads the fixture library and the later connections find it loaded. They
    // name the same file, so it does not matter which of them caused the search.
    for (const Case& c : cases) {
        auto connection = MakeConnection(c.path, {"AutoEncodeStrings=", "LibLocation=" + kShim});
        try {
            connection->Connect();
            ADD_FAILURE() << "the open succeeded";
        } catch (const EZSQLException& error) {
            EXPECT_EQ(error.Message(), c.message);
        }
    }
    EXPECT_EQ(SqliteLibrary::Process().LoadedName(), kShim);

    auto connection = MakeConnection(Playlist(), {"AutoEncodeStrings=", "LibLocation=" + kShim});
    test::StatementLog log(*connection);
    connection->Connect();
    EXPECT_EQ(log.Statements(), kSetupStatements);
    try {
        // The connection is open here. With a library that has errstr, an open connection would
        // give that library's text; without the function the fallback is used even so.
        connection->Check(1);
        ADD_FAILURE() << "code 1 passed";
    } catch (const EZSQLException& error) {
        EXPECT_EQ(error.Message(), "SQL Error: SQL logic error or missing database");
    }
}

TEST_F(TZConnectionTest, LibrarySearchFailureLeavesTheLibraryUnloaded)
{
    auto connection =
        MakeConnection(Playlist(), {"AutoEncodeStrings=", "LibLocation=/nonexistent/libsqlite3.so"});
    try {
        connection->Connect();
        ADD_FAILURE() << "the open succeeded";
    } catch (const EZSQLException& error) {
        EXPECT_EQ(error.Message(),
                  "None of the dynamic libraries can be found or is not loadable: /nonexistent/libsqlite3.so "
                  "!\n\rUse TZConnection.LibraryLocation if the location is invalid.");
    }
    EXPECT_FALSE(connection->Connected());
    EXPECT_FALSE(SqliteLibrary::Process().Loaded());

    // The next open searches again.
    connection->SetLibraryLocation("");
    connection->Connect();
    EXPECT_TRUE(connection->Connected());
    // The failed search and the successful one both count. Had the failure been remembered, the
    // second Connect would have failed without searching.
    EXPECT_EQ(Searches(), 2);
}

TEST_F(TZConnectionTest, UnknownProtocolIsRefusedBeforeAnyLibraryIsSearched)
{
    auto connection = MakeConnection(Playlist());
    connection->SetProtocol("postgresql");
    try {
        connection->Connect();
        ADD_FAILURE() << "the open succeeded";
    } catch (const EZSQLException& error) {
        EXPECT_EQ(error.Message(), "Requested database driver was not found");
    }
    // The driver is looked up by protocol first, so a wrong protocol costs no search and loads
    // nothing.
    EXPECT_EQ(Searches(), 0);
}

// A statement the connection does not know of keeps sqlite3_close from
// closing the handle.
sqlite3_stmt* PrepareBehindTheConnectionsBack(TZConnection& connection)
{
    sqlite3_stmt* stmt = nullptr;
    // Calls the engine through the function table, so no Statement object exists that Disconnect
    // could finalize. The caller has to finalize the result.
    EngineAccess::Api(connection)
        .prepare_v2(EngineAccess::Handle(connection), "SELECT 1", -1, &stmt, nullptr);
    return stmt;
}

TEST_F(TZConnectionTest, FailedCloseRaisesTheFallbackTextAndCountsAsClosed)
{
    auto connection = MakeConnection(Playlist());
    connection->Connect();
    // Kept because the connection counts as closed after the failed Disconnect, and the handle is
    // still needed to close it properly at the end.
    sqlite3* handle = EngineAccess::Handle(*connection);
    sqlite3_stmt* stray = PrepareBehindTheConnectionsBack(*connection);
    ASSERT_NE(stray, nullptr);
    try {
        connection->Disconnect();
        ADD_FAILURE() << "the close succeeded";
    } catch (const EZSQLException& error) {
        EXPECT_EQ(error.Message(), "SQL Error: database is locked");
        EXPECT_EQ(error.ErrorCode(), SQLITE_BUSY);
    }
    EXPECT_FALSE(connection->Connected());
    const SqliteApi& api = EngineAccess::Api(*connection);
    // The order matters: while the stray statement exists, sqlite3_close answers busy and leaves
    // the handle open.
    api.finalize(stray);
    EXPECT_EQ(api.close(handle), SQLITE_OK);
}

TEST_F(TZConnectionTest, DestructorReportsAFailedCloseWithoutThrowing)
{
    auto connection = MakeConnection(Playlist());
    connection->Connect();
    sqlite3* handle = EngineAccess::Handle(*connection);
    sqlite3_stmt* stray = PrepareBehindTheConnectionsBack(*connection);
    // Taken before the connection is destroyed. The table must therefore belong to something that
    // outlives the connection, since it is used below to clean up.
    const SqliteApi& api = EngineAccess::Api(*connection);
    // Stderr is the only place where the failure can show, because an exception must not leave a
    // destructor.
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(connection.reset());
    std::string reported = testing::internal::GetCapturedStderr();
    // The report has to name the component as well as the error, so that a reader can tell which
    // connection it was.
    EXPECT_NE(reported.find("ZConnection1"), std::string::npos) << reported;
    EXPECT_NE(reported.find("SQL Error: database is locked"), std::string::npos) << reported;
    api.finalize(stray);
    EXPECT_EQ(api.close(handle), SQLITE_OK);
}

TEST_F(TZConnectionTest, ClosingFinalizesEveryOpenStatement)
{
    auto connection = MakeConnection(Playlist());
    connection->Connect();
    Statement first(*connection, "SELECT * FROM PLIst");
    Statement second(*connection, "SELECT PLID FROM PLIst");
    // One statement stands on a row and the other has not been stepped. Both would keep
    // sqlite3_close from succeeding, so Disconnect has to finalize both before it closes the
    // handle.
    ASSERT_EQ(EngineAccess::Api(*connection).step(Opaque(EngineAccess::Handle(first))), SQLITE_ROW);
    EXPECT_NO_THROW(connection->Disconnect());
    EXPECT_EQ(EngineAccess::Handle(first), nullptr);
    EXPECT_EQ(EngineAccess::Handle(second), nullptr);
    EXPECT_EQ(OpenHandles(), 0);
}

// A dataset that keeps a running statement while it is open.
class HoldingDataSet : public TDataSet {
public:
    // Registers itself for as long as it lives, and the destructor takes it off the list again. It
    // keeps references to the connection and to closes, so both must outlive it.
    HoldingDataSet(TZConnection& connection, const std::string& name, Texts& closes)
        : TDataSet(nullptr), connection_(connection), closes_(closes)
    {
        SetName(name);
        connection_.RegisterDataSet(this);
    }
    ~HoldingDataSet() override { connection_.UnregisterDataSet(this); }

protected:
    void InternalOpen() override
    {
        statement_ = std::make_unique<Statement>(connection_, "SELECT * FROM PLIst");
        // One step leaves the statement on its first row, so a read is in progress when the
        // connection closes.
        connection_.Check(EngineAccess::Api(connection_).step(Opaque(EngineAccess::Handle(*statement_))));
    }
    void InternalClose() noexcept override
    {
        // Notes whether the statement still had its engine handle at this moment. Had the
        // connection finalized its statements before closing the datasets, the handle would be
        // null and the entry would read "too late".
        closes_.push_back(Name() + (statement_ && EngineAccess::Handle(*statement_) ? ": statement still open"
                                                                                    : ": too late"));
        statement_.reset();
    }

private:
    TZConnection& connection_;
    Texts& closes_;
    std::unique_ptr<Statement> statement_;
};

TEST_F(TZConnectionTest, ClosingClosesTheRegisteredDataSetsFirst)
{
    auto connection = MakeConnection(Playlist());
    test::StatementLog log(*connection);
    connection->Connect();
    Texts closes;
    // Declared after the connection, so both datasets are destroyed, and taken off its list, while
    // it still exists.
    HoldingDataSet first(*connection, "First", closes);
    HoldingDataSet second(*connection, "Second", closes);
    first.Open();
    second.Open();
    log.Clear();
    EXPECT_NO_THROW(connection->Disconnect());
    EXPECT_FALSE(first.Active());
    EXPECT_FALSE(second.Active());
    // The entries also fix the order: datasets close in the order in which they were registered.
    EXPECT_EQ(closes, (Texts{"First: statement still open", "Second: statement still open"}));
    EXPECT_TRUE(log.Statements().empty());
    EXPECT_EQ(OpenHandles(), 0);
}

TEST_F(TZConnectionTest, StatementErrorsGoThroughTheResultCodeCheck)
{
    auto connection = MakeConnection(Playlist());
    // A closed connection has no handle to prepare on, so the constructor throws at once and gives
    // no engine text.
    EXPECT_THROW(Statement(*connection, "SELECT 1"), EDatabaseError);
    connection->Connect();
    try {
        Statement missing(*connection, "SELECT * FROM NoSuchTable");
        ADD_FAILURE() << "prepared";
    } catch (const EZSQLException& error) {
        EXPECT_EQ(error.Message(), "SQL Error: SQL logic error");
        EXPECT_EQ(error.ErrorCode(), SQLITE_ERROR);
    }
    // What follows the first statement, as the engine reads it.
    const struct {
        const char* sql;
        bool more;
    } tails[] = {
        {"SELECT 1", false},
        {"SELECT 1;", false},
        {"SELECT 1; -- done", false},
        {"SELECT 1; ; /* */ ;", false},
        {"SELECT 1; SELECT 2", true},
        {"SELECT 1;; SELECT 2", true},
        {"SELECT 1; no statement", true},
    };
    for (const auto& t : tails) {
        SCOPED_TRACE(t.sql);
        Statement statement(*connection, t.sql);
        EXPECT_NE(EngineAccess::Handle(statement), nullptr);
        EXPECT_EQ(statement.TailHoldsMore(), t.more);
    }
    // Text without any statement is no error for the engine: it prepares nothing and gives a null
    // handle, so a Statement can exist without one.
    EXPECT_EQ(EngineAccess::Handle(Statement(*connection, " -- only a comment")), nullptr);
}

}  // namespace
}  // namespace pe
