/*
 * Finds a usable SQLite library at run time, fills a table of its functions and keeps it loaded
 * while handles are open. Load passes each candidate name to OpenOne, which opens it, looks up the
 * functions and rejects a library that lacks a required one. The first accepted table is copied
 * into api_, and CapabilitiesOf turns its optional pointers into flags that callers test before
 * using them. HandleOpened and HandleClosed keep the count that makes Unload refuse while it is
 * above zero. A static object unloads the process library when the program ends.
 */
#include "data/engine/SqliteLibrary.h"

#include "data/base/Exceptions.h"
#include "data/engine/SqliteApi.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace pe {

namespace {

// Looks a function up and stores it in its slot; a missing one leaves the
// slot null.
template <typename Fn> void LookUp(void* library, const char* name, Fn& slot)
{
    // The cast takes its type from the slot, so nothing checks that the name and the slot belong
    // together; a wrong pair would compile and call a function with the wrong signature.
    slot = reinterpret_cast<Fn>(dlsym(library, name));
}

// The step and column readers land in the RowReaders base of the table, the rest in SqliteApi
// itself. A function added to the table needs a line here, or its slot stays null with every
// library.
void LookUpAll(void* library, SqliteApi& api)
{
    LookUp(library, "sqlite3_open", api.open);
    LookUp(library, "sqlite3_prepare_v2", api.prepare_v2);
    LookUp(library, "sqlite3_step", api.step);
    LookUp(library, "sqlite3_reset", api.reset);
    LookUp(library, "sqlite3_finalize", api.finalize);
    LookUp(library, "sqlite3_close", api.close);
    LookUp(library, "sqlite3_open_v2", api.open_v2);
    LookUp(library, "sqlite3_errstr", api.errstr);
    LookUp(library, "sqlite3_busy_timeout", api.busy_timeout);
    LookUp(library, "sqlite3_key", api.key);
    LookUp(library, "sqlite3_bind_parameter_count", api.bind_parameter_count);
    LookUp(library, "sqlite3_clear_bindings", api.clear_bindings);
    LookUp(library, "sqlite3_column_count", api.column_count);
    LookUp(library, "sqlite3_column_name", api.column_name);
    LookUp(library, "sqlite3_column_origin_name", api.column_origin_name);
    LookUp(library, "sqlite3_column_table_name", api.column_table_name);
    LookUp(library, "sqlite3_column_database_name", api.column_database_name);
    LookUp(library, "sqlite3_column_decltype", api.column_decltype);
    LookUp(library, "sqlite3_column_type", api.column_type);
    LookUp(library, "sqlite3_column_int64", api.column_int64);
    LookUp(library, "sqlite3_column_double", api.column_double);
    LookUp(library, "sqlite3_column_text", api.column_text);
    LookUp(library, "sqlite3_column_blob", api.column_blob);
    LookUp(library, "sqlite3_column_bytes", api.column_bytes);
    LookUp(library, "sqlite3_bind_int64", api.bind_int64);
    LookUp(library, "sqlite3_bind_double", api.bind_double);
    LookUp(library, "sqlite3_bind_text", api.bind_text);
    LookUp(library, "sqlite3_bind_blob", api.bind_blob);
    LookUp(library, "sqlite3_bind_null", api.bind_null);
    LookUp(library, "sqlite3_changes", api.changes);
    LookUp(library, "sqlite3_last_insert_rowid", api.last_insert_rowid);
    LookUp(library, "sqlite3_get_autocommit", api.get_autocommit);
    LookUp(library, "sqlite3_stmt_readonly", api.stmt_readonly);
    LookUp(library, "sqlite3_trace_v2", api.trace_v2);
    LookUp(library, "sqlite3_total_changes", api.total_changes);
    LookUp(library, "sqlite3_update_hook", api.update_hook);
}

bool HasRequiredFunctions(const SqliteApi& api)
{
    return api.open && api.prepare_v2 && api.step && api.reset && api.finalize && api.close;
}

// Empty when getcwd fails, for instance when the path does not fit in PATH_MAX bytes.
std::string CurrentDirectory()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// Unloads the process library when the process ends, after main and after
// the objects that were created while the program ran.
struct ProcessLibraryUnloader {
    // When nothing used the library before, Process() creates the object here and Unload finds no
    // native handle, so nothing happens.
    ~ProcessLibraryUnloader() { SqliteLibrary::UnloadProcessLibrary(); }
} processLibraryUnloader;

}  // namespace

// A flag over several functions is true only when all of them were found, so one test of the flag
// covers calls to the whole group.
SqliteCapabilities CapabilitiesOf(const SqliteApi& api) noexcept
{
    SqliteCapabilities can;
    can.opensWithFlags = api.open_v2 != nullptr;
    // Must be decided before writesRows and computesDefaults, which build on it: a library without
    // sqlite3_column_bytes loses all three.
    can.readsValues = api.column_count && api.column_type && api.column_int64 && api.column_double &&
                      api.column_text && api.column_blob && api.column_bytes;
    can.writesRows = can.readsValues && api.bind_null && api.bind_int64 && api.bind_double && api.bind_text &&
                     api.bind_blob && api.changes;
    can.computesDefaults = can.readsValues && api.stmt_readonly;
    can.setsKey = api.key != nullptr;
    can.setsBusyTimeout = api.busy_timeout != nullptr;
    can.countsParameters = api.bind_parameter_count != nullptr;
    can.clearsBindings = api.clear_bindings != nullptr;
    can.tellsAutocommit = api.get_autocommit != nullptr;
    can.tellsNewRowId = api.last_insert_rowid != nullptr;
    // SQLite exports the origin, table and database name functions only when built with column
    // metadata enabled, so this can be false for an otherwise complete library.
    can.tellsOrigins = api.column_name && api.column_origin_name && api.column_table_name &&
                       api.column_database_name && api.column_decltype;
    can.tellsErrorText = api.errstr != nullptr;
    can.countsAllChanges = api.total_changes != nullptr;
    can.tellsRowChanges = api.update_hook != nullptr;
    return can;
}

// The table is allocated once and later only overwritten in place, so Api() can be dereferenced
// before a load and references to it stay valid across Load and Unload.
SqliteLibrary::SqliteLibrary() : api_(std::make_unique<SqliteApi>()) {}

SqliteLibrary::~SqliteLibrary()
{
    Unload();
}

const std::vector<std::string>& SqliteLibrary::DefaultNames()
{
    static const std::vector<std::string> names = {"libsqlite3.so.0", "libsqlite3.so", "libsqlite.so.0",
                                                   "libsqlite.so"};
    return names;
}

SqliteLibrary& SqliteLibrary::Process()
{
    // Never destroyed, so a connection that outlives the process-end
    // unloading still finds a valid (if unloaded) object.
    static SqliteLibrary* library = new SqliteLibrary;
    return *library;
}

void SqliteLibrary::UnloadProcessLibrary() noexcept
{
    Process().Unload();
}

void SqliteLibrary::Load(const std::string& libraryLocation)
{
    // A configured location is the only candidate; the default names are not tried after it fails.
    if (libraryLocation.empty())
        Load(DefaultNames());
    else
        Load(std::vector<std::string>{libraryLocation});
}

void SqliteLibrary::Load(const std::vector<std::string>& names)
{
    // The first successful load wins: a later call with another location changes nothing and is
    // not counted as a search.
    if (Loaded())
        return;
    ++searches_;
    for (const std::string& name : names) {
        // Each candidate starts with an empty table, and the members are set only after one is
        // accepted, so a failed search leaves the object unloaded.
        SqliteApi api;
        if (void* library = OpenOne(name, api)) {
            native_ = library;
            loadedName_ = name;
            *api_ = api;
            capabilities_ = CapabilitiesOf(api);
            return;
        }
    }
    throw EZSQLException(SearchFailureMessage(names));
}

void* SqliteLibrary::OpenOne(const std::string& name, SqliteApi& api)
{
    void* library = nullptr;
    std::string::size_type slash = name.rfind('/');
    // A name without a slash is left to the dynamic loader's own search path; one with a slash is
    // opened as a file path.
    if (slash == std::string::npos) {
        library = dlopen(name.c_str(), RTLD_LAZY);
    } else {
        // The library's folder is the current directory while it loads, so
        // that whatever it loads relative to it is found there. A relative
        // name is made absolute first, so that it still names the same file.
        std::string path = name;
        // The name holds a slash, so it has a first character. From /opt/app, "lib/libsqlite3.so"
        // becomes "/opt/app/lib/libsqlite3.so".
        if (path[0] != '/') {
            std::string here = CurrentDirectory();
            if (!here.empty())
                path = here + "/" + path;
        }
        std::string::size_type end = path.rfind('/');
        // For "/libsqlite3.so" the last slash is at 0 and the part before it would be empty, so
        // the root is named explicitly.
        std::string folder = end == 0 ? std::string(1, '/') : path.substr(0, end);
        // A descriptor leads back to the same directory even if it is renamed meanwhile. It must
        // be opened before chdir.
        int previous = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Without a descriptor to return by, the directory is not switched at all; the library is
        // still tried.
        bool switched = previous >= 0 && chdir(folder.c_str()) == 0;
        library = dlopen(path.c_str(), RTLD_LAZY);
        if (switched && fchdir(previous) != 0) {
            // The previous directory went away while the library loaded;
            // nothing sensible is left to return to.
        }
        if (previous >= 0)
            close(previous);
    }
    if (!library)
        return nullptr;
    LookUpAll(library, api);
    if (!HasRequiredFunctions(api)) {
        // Gives back the reference dlopen took, then empties the table so that no pointer into the
        // closed library reaches the caller.
        dlclose(library);
        api = SqliteApi{};
        return nullptr;
    }
    return library;
}

void SqliteLibrary::Unload() noexcept
{
    // A call refused because of open handles is not remembered: HandleClosed only counts down, so
    // Unload must be called again after the last handle closes.
    if (!native_ || openHandles_ > 0)
        return;
    dlclose(native_);
    native_ = nullptr;
    loadedName_.clear();
    *api_ = SqliteApi{};
    capabilities_ = SqliteCapabilities{};
}

void SqliteLibrary::HandleClosed() noexcept
{
    // The count never goes below zero, so a surplus call cannot cancel out a handle that is opened
    // later.
    if (openHandles_ > 0)
        --openHandles_;
}

std::string SqliteLibrary::SearchFailureMessage(const std::vector<std::string>& names)
{
    std::string joined;
    for (const std::string& name : names) {
        if (!joined.empty())
            joined += ", ";
        joined += name;
    }
    struct stat info;
    // Only the last name is tested, as a plain path and not along the loader's search path. With
    // the default names that is "libsqlite.so" in the current directory, so a system library that
    // fails to load usually gives the second message.
    if (!names.empty() && stat(names.back().c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
        return "Client-Library " + joined +
               " found but could not be loaded. Check compile-target and library compatibility!";
    return "None of the dynamic libraries can be found or is not loadable: " + joined +
           " !\n\rUse TZConnection.LibraryLocation if the location is invalid.";
}

}  // namespace pe
