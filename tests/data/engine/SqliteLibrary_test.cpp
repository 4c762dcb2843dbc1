/*
 * Checks how a SqliteLibrary searches a list of names for a usable engine, which message a failed
 * search gives, and which functions and capabilities it records. The tests that load something use
 * their own local SqliteLibrary, so each begins with nothing loaded and its own search count.
 * StillLoaded asks the dynamic loader itself whether a file is still in the process, independent
 * of what the object reports. Where the current directory affects the result, InDirectory changes
 * it for the scope of the test. Two fixture files give the odd cases: one has the needed functions
 * without several optional ones, the other loads but is no SQLite.
 */
#include "data/engine/SqliteLibrary.h"

#include "data/base/Exceptions.h"
#include "data/engine/SqliteApi.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <string>
#include <vector>

namespace pe {
namespace {

// The path contains a slash, so dlopen opens exactly this file and does not search the system's
// library folders.
const std::string kShim = std::string(FIXTURE_DIR) + "/libsqlite_without_errstr.so";
const std::string kNotSqlite = std::string(FIXTURE_DIR) + "/libnot_sqlite.so";

// Gives an empty string when getcwd fails. InDirectory would report that when it returns, because
// chdir refuses an empty path.
std::string CurrentDirectory()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// Runs the test body in another current directory and returns to the old one.
class InDirectory {
public:
    // The initializer list runs before the body, so previous_ holds the old directory before chdir
    // changes it. When the constructor throws, the destructor does not run, which is right because
    // the directory has not changed.
    explicit InDirectory(const std::string& path) : previous_(CurrentDirectory())
    {
        if (chdir(path.c_str()) != 0)
            throw std::runtime_error("cannot change to " + path);
    }
    ~InDirectory()
    {
        // The current directory belongs to the whole process, so staying here would affect later
        // tests. A destructor must not throw, so the failure is recorded with ADD_FAILURE instead.
        if (chdir(previous_.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << previous_;
    }

private:
    std::string previous_;
};

bool StillLoaded(const std::string& path)
{
    // RTLD_NOLOAD gives a handle only if the library is already in the process and never loads it,
    // so asking does not change the answer. A successful dlopen still adds a reference, which the
    // dlclose below gives back; without it the library would stay loaded because of the question.
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// The text starts with a space because it follows the last name directly. The line break is \n\r
// in that order, and the messages are compared byte for byte.
const char* const kNoneFoundTail = " !\n\rUse TZConnection.LibraryLocation if the location is invalid.";

TEST(SqliteLibraryTest, UsesTheFirstNameThatGivesAUsableLibrary)
{
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::string expected;
    };
    // A name is passed over both when dlopen fails and when the opened library lacks needed
    // functions. In the second case kNotSqlite opens but is rejected, kShim is taken, and
    // libsqlite3.so.0 is not reached.
    const Case cases[] = {
        {"first name missing", {"libpe-absent.so.0", "libsqlite3.so.0", kShim}, "libsqlite3.so.0"},
        {"first name loads but is no SQLite", {kNotSqlite, kShim, "libsqlite3.so.0"}, kShim},
        {"first name wins", {"libsqlite3.so.0", kShim}, "libsqlite3.so.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SqliteLibrary library;
        library.Load(c.names);
        ASSERT_TRUE(library.Loaded());
        EXPECT_EQ(library.LoadedName(), c.expected);
        EXPECT_NE(library.Api().open, nullptr);
        EXPECT_NE(library.Api().close, nullptr);
        // One Load counts as one search, however many names it tries: the first case tries two
        // names and the count is still 1.
        EXPECT_EQ(library.SearchCount(), 1);
        EXPECT_FALSE(StillLoaded(kNotSqlite)) << "a library without the needed functions stays loaded";
    }
}

TEST(SqliteLibraryTest, FailedSearchesGiveTheExactMessages)
{
    test::TempDir folder;
    // The file exists but dlopen refuses it, which separates a name that is found from one that is
    // loadable. The temporary stream closes at the end of the statement, so the text is on disk
    // before the search.
    std::ofstream(folder.File("libpe-broken.so")) << "this is not a shared library";
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::string message;
    };
    // The last name alone chooses the message. With libpe-broken.so last, the search says found
    // but not loadable; with the same file first and an absent name last, it says none found. Both
    // messages list all the names in the order given.
    const Case cases[] = {
        {"none found",
         {"libpe-absent-a.so.0", "libpe-absent-b.so", "libpe-absent-c.so.0", "libpe-absent-d.so"},
         std::string("None of the dynamic libraries can be found or is not loadable: libpe-absent-a.so.0, "
                     "libpe-absent-b.so, libpe-absent-c.so.0, libpe-absent-d.so") +
             kNoneFoundTail},
        // dlopen does not look in the current directory for a bare name, but
        // the file is there.
        {"last name is a file in the current directory",
         {"libpe-absent-a.so.0", "libpe-broken.so"},
         "Client-Library libpe-absent-a.so.0, libpe-broken.so found but could not be loaded. Check "
         "compile-target and library compatibility!"},
        {"last name loads but is no SQLite",
         {kNotSqlite},
         "Client-Library " + kNotSqlite +
             " found but could not be loaded. Check compile-target and library compatibility!"},
        {"only the last name counts as found",
         {"libpe-broken.so", "libpe-absent.so"},
         std::string("None of the dynamic libraries can be found or is not loadable: libpe-broken.so, "
                     "libpe-absent.so") +
             kNoneFoundTail},
    };
    // The bare name libpe-broken.so is found only from inside this folder. The object is declared
    // after folder and so destroyed before it, which means the process has left the directory by
    // the time folder goes.
    InDirectory in(folder.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SqliteLibrary library;
        try {
            library.Load(c.names);
            ADD_FAILURE() << "the search succeeded";
        } catch (const EZSQLException& error) {
            EXPECT_EQ(error.Message(), c.message);
            // No engine function ran, so there is no engine result code to pass on and the code is
            // 0.
            EXPECT_EQ(error.ErrorCode(), 0);
        }
        EXPECT_FALSE(library.Loaded());
        // The third case opens kNotSqlite and rejects it, so a failed search has to close what it
        // opened as well.
        EXPECT_FALSE(StillLoaded(kNotSqlite));
    }
}

TEST(SqliteLibraryTest, DefaultNamesAppearInOrderInTheMessage)
{
    // The message depends on files in the current directory, so the test starts in an empty one,
    // where none of the default names exists.
    test::TempDir empty;
    InDirectory in(empty.Path());
    // SearchFailureMessage builds the text from the names without loading anything, so this works
    // on a system where the default library would load.
    EXPECT_EQ(SqliteLibrary::SearchFailureMessage(SqliteLibrary::DefaultNames()),
              std::string("None of the dynamic libraries can be found or is not loadable: libsqlite3.so.0, "
                          "libsqlite3.so, libsqlite.so.0, libsqlite.so") +
                  kNoneFoundTail);
    // libsqlite.so is the last default name. Once a file of that name is in the current directory,
    // the same call changes from none found to found but not loadable.
    std::ofstream(empty.File("libsqlite.so")) << "not a library";
    EXPECT_EQ(SqliteLibrary::SearchFailureMessage(SqliteLibrary::DefaultNames()),
              "Client-Library libsqlite3.so.0, libsqlite3.so, libsqlite.so.0, libsqlite.so found but could "
              "not be loaded. Check compile-target and library compatibility!");
}

TEST(SqliteLibraryTest, LoadsWithTheLibraryFolderAsCurrentDirectoryAndReturns)
{
    test::TempDir elsewhere;
    InDirectory in(elsewhere.Path());
    SqliteLibrary library;
    library.Load(kShim);
    ASSERT_TRUE(library.Loaded());
    // The function is exported by the fixture and not by SQLite, so it is looked up by name on the
    // native handle. The fixture's folder is expected from it although the test runs in elsewhere,
    // and the last check shows that Load went back there.
    auto loadDirectory =
        reinterpret_cast<const char* (*)()>(dlsym(library.NativeHandle(), "pe_fixture_load_directory"));
    ASSERT_NE(loadDirectory, nullptr);
    char resolved[PATH_MAX];
    // realpath removes links and dot parts from FIXTURE_DIR, so the folders are compared and not
    // their spelling.
    ASSERT_NE(realpath(FIXTURE_DIR, resolved), nullptr);
    EXPECT_EQ(std::string(loadDirectory()), std::string(resolved));
    EXPECT_EQ(CurrentDirectory(), elsewhere.Path());
}

TEST(SqliteLibraryTest, RelativeLocationNamesTheFileBelowTheCurrentDirectory)
{
    // From the parent of the fixture folder, the relative name below leads to the file. Load works
    // with the library's folder as current directory, so the name has to keep its meaning across
    // that change.
    InDirectory in(FIXTURE_DIR "/..");
    SqliteLibrary library;
    library.Load(std::string("fixtures/libsqlite_without_errstr.so"));
    EXPECT_TRUE(library.Loaded());
}

TEST(SqliteLibraryTest, RecordsAbsentOptionalFunctions)
{
    // A missing optional function leaves a null pointer in Api and does not make Load fail, so
    // callers must test such a pointer before they call it.
    SqliteLibrary shim;
    shim.Load(kShim);
    EXPECT_EQ(shim.Api().errstr, nullptr);
    EXPECT_EQ(shim.Api().busy_timeout, nullptr);
    EXPECT_EQ(shim.Api().column_table_name, nullptr);
    EXPECT_NE(shim.Api().prepare_v2, nullptr);

    SqliteLibrary real;
    real.Load(SqliteLibrary::DefaultNames());
    EXPECT_EQ(real.LoadedName(), "libsqlite3.so.0");
    EXPECT_NE(real.Api().errstr, nullptr);
    EXPECT_NE(real.Api().column_origin_name, nullptr);
    EXPECT_NE(real.Api().stmt_readonly, nullptr);
    EXPECT_NE(real.Api().trace_v2, nullptr);
}

// The capabilities as a row of flags, in the order of the struct, to compare
// whole.
std::vector<bool> Flags(const SqliteCapabilities& can)
{
    // The tests address flags by position, for example index 4 for setsKey. A new capability has
    // to be added here, in the count of 14, and in each expected row, all at the same place.
    return {can.opensWithFlags,   can.readsValues,     can.writesRows,       can.computesDefaults,
            can.setsKey,          can.setsBusyTimeout, can.countsParameters, can.clearsBindings,
            can.tellsAutocommit,  can.tellsNewRowId,   can.tellsOrigins,     can.tellsErrorText,
            can.countsAllChanges, can.tellsRowChanges};
}

TEST(SqliteLibraryTest, CapabilitiesAreDecidedWhenTheLibraryLoadsAndGoWithIt)
{
    const std::vector<bool> none(14, false);
    const std::vector<bool> all(14, true);
    SqliteLibrary library;
    EXPECT_EQ(Flags(library.Capabilities()), none) << "nothing loaded";
    library.Load(kShim);
    // The stand-in exports only what a connection needs.
    EXPECT_EQ(Flags(library.Capabilities()), none);
    library.Unload();

    SqliteLibrary real;
    real.Load(SqliteLibrary::DefaultNames());
    // The system's library sets no key (that is an encrypting build's).
    std::vector<bool> allButKey = all;
    // Index 4 is setsKey in the order of Flags.
    allButKey[4] = false;
    EXPECT_EQ(Flags(real.Capabilities()), allButKey);
    real.Unload();
    EXPECT_EQ(Flags(real.Capabilities()), none) << "after unloading";
}

TEST(SqliteLibraryTest, EachCapabilityNeedsEveryFunctionOfItsList)
{
    SqliteLibrary real;
    real.Load(SqliteLibrary::DefaultNames());
    using Slot = void (*)(SqliteApi&);
    struct Case {
        const char* lacking;
        Slot remove;
        std::vector<bool> flags;  // the order of Flags
    };
    // Reading values goes with writing rows and computing defaults.
    const std::vector<bool> noReads = {true, false, false, false, true, true, true,
                                       true, true,  true,  true,  true, true, true};
    // Each row removes one function and lists the flags that must go with it. Without column_type,
    // indexes 1, 2 and 3 become false, because writing rows and computing defaults need reading
    // too. Without bind_null only index 2 does, since values can still be read.
    const Case cases[] = {
        {"open_v2",
         [](SqliteApi& a) { a.open_v2 = nullptr; },
         {false, true, true, true, true, true, true, true, true, true, true, true, true, true}},
        {"column_count", [](SqliteApi& a) { a.column_count = nullptr; }, noReads},
        {"column_type", [](SqliteApi& a) { a.column_type = nullptr; }, noReads},
        {"column_int64", [](SqliteApi& a) { a.column_int64 = nullptr; }, noReads},
        {"column_double", [](SqliteApi& a) { a.column_double = nullptr; }, noReads},
        {"column_text", [](SqliteApi& a) { a.column_text = nullptr; }, noReads},
        {"column_blob", [](SqliteApi& a) { a.column_blob = nullptr; }, noReads},
        {"column_bytes", [](SqliteApi& a) { a.column_bytes = nullptr; }, noReads},
        {"bind_null",
         [](SqliteApi& a) { a.bind_null = nullptr; },
         {true, true, false, true, true, true, true, true, true, true, true, true, true, true}},
        {"bind_int64",
         [](SqliteApi& a) { a.bind_int64 = nullptr; },
         {true, true, false, true, true, true, true, true, true, true, true, true, true, true}},
        {"bind_double",
         [](SqliteApi& a) { a.bind_double = nullptr; },
         {true, true, false, true, true, true, true, true, true, true, true, true, true, true}},
        {"bind_text",
         [](SqliteApi& a) { a.bind_text = nullptr; },
         {true, true, false, true, true, true, true, true, true, true, true, true, true, true}},
        {"bind_blob",
         [](SqliteApi& a) { a.bind_blob = nullptr; },
         {true, true, false, true, true, true, true, true, true, true, true, true, true, true}},
        {"changes",
         [](SqliteApi& a) { a.changes = nullptr; },
         {true, true, false, true, true, true, true, true, true, true, true, true, true, true}},
        {"stmt_readonly",
         [](SqliteApi& a) { a.stmt_readonly = nullptr; },
         {true, true, true, false, true, true, true, true, true, true, true, true, true, true}},
        {"key",
         [](SqliteApi& a) { a.key = nullptr; },
         {true, true, true, true, false, true, true, true, true, true, true, true, true, true}},
        {"busy_timeout",
         [](SqliteApi& a) { a.busy_timeout = nullptr; },
         {true, true, true, true, true, false, true, true, true, true, true, true, true, true}},
        {"bind_parameter_count",
         [](SqliteApi& a) { a.bind_parameter_count = nullptr; },
         {true, true, true, true, true, true, false, true, true, true, true, true, true, true}},
        {"clear_bindings",
         [](SqliteApi& a) { a.clear_bindings = nullptr; },
         {true, true, true, true, true, true, true, false, true, true, true, true, true, true}},
        {"get_autocommit",
         [](SqliteApi& a) { a.get_autocommit = nullptr; },
         {true, true, true, true, true, true, true, true, false, true, true, true, true, true}},
        {"last_insert_rowid",
         [](SqliteApi& a) { a.last_insert_rowid = nullptr; },
         {true, true, true, true, true, true, true, true, true, false, true, true, true, true}},
        // The result column's names: all or none.
        {"column_name",
         [](SqliteApi& a) { a.column_name = nullptr; },
         {true, true, true, true, true, true, true, true, true, true, false, true, true, true}},
        {"column_origin_name",
         [](SqliteApi& a) { a.column_origin_name = nullptr; },
         {true, true, true, true, true, true, true, true, true, true, false, true, true, true}},
        {"column_table_name",
         [](SqliteApi& a) { a.column_table_name = nullptr; },
         {true, true, true, true, true, true, true, true, true, true, false, true, true, true}},
        {"column_database_name",
         [](SqliteApi& a) { a.column_database_name = nullptr; },
         {true, true, true, true, true, true, true, true, true, true, false, true, true, true}},
        {"column_decltype",
         [](SqliteApi& a) { a.column_decltype = nullptr; },
         {true, true, true, true, true, true, true, true, true, true, false, true, true, true}},
        {"errstr",
         [](SqliteApi& a) { a.errstr = nullptr; },
         {true, true, true, true, true, true, true, true, true, true, true, false, true, true}},
        {"total_changes",
         [](SqliteApi& a) { a.total_changes = nullptr; },
         {true, true, true, true, true, true, true, true, true, true, true, true, false, true}},
        {"update_hook",
         [](SqliteApi& a) { a.update_hook = nullptr; },
         {true, true, true, true, true, true, true, true, true, true, true, true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lacking);
        // This is a copy of the table, so removing a function touches neither the loaded library
        // nor the next case.
        SqliteApi api = real.Api();
        // As an encrypting build exports it.
        api.key = [](sqlite3*, const void*, int) { return SQLITE_OK; };
        // The removal comes after key is set, so the row for key clears the function just put in.
        // In the other rows setsKey stays true, and the one removed function explains every
        // difference.
        c.remove(api);
        EXPECT_EQ(Flags(CapabilitiesOf(api)), c.flags);
    }
}

TEST(SqliteLibraryTest, LoadedLibraryIsKeptAndNotSearchedAgain)
{
    SqliteLibrary library;
    library.Load(kShim);
    // The second list names a different, loadable library, so an unchanged name and a count of 1
    // show that Load returned before searching. The explicit vector type picks the overload that
    // takes a list.
    library.Load(std::vector<std::string>{"libsqlite3.so.0"});
    EXPECT_EQ(library.LoadedName(), kShim);
    EXPECT_EQ(library.SearchCount(), 1);
}

TEST(SqliteLibraryTest, UnloadsOnlyWhenNoHandleIsOpen)
{
    SqliteLibrary library;
    library.Load(kShim);
    library.HandleOpened();
    // One handle is counted as open, so this call must leave the library in place: unloading would
    // remove the code that the handle still needs.
    library.Unload();
    EXPECT_TRUE(library.Loaded());
    EXPECT_TRUE(StillLoaded(kShim));
    library.HandleClosed();
    library.Unload();
    EXPECT_FALSE(library.Loaded());
    // The function table is emptied with the library, since its pointers would otherwise lead into
    // unmapped code.
    EXPECT_EQ(library.Api().open, nullptr);
    // The loader counts references for the whole process, so this holds only while no other
    // object, such as the process library, has the fixture loaded.
    EXPECT_FALSE(StillLoaded(kShim));
}

}  // namespace
}  // namespace pe
