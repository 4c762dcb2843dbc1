// The SQLite library, loaded at run time with dlopen and reached only through
// its function table. The program never links the library itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace pe {

struct SqliteApi;

// What the loaded library can do, decided once when its function table is
// filled: every rule that depends on the optional functions reads it here.
struct SqliteCapabilities {
    // sqlite3_open_v2: the file is opened with flags (without the handle's
    // mutex); else with the plain open.
    bool opensWithFlags = false;
    // The typed reads of a row: how many columns, and each value's storage
    // class, integer, real, text, BLOB and size. Without them a result has
    // no columns and no definition is read.
    bool readsValues = false;
    // Reading values, binding a value of each storage class and counting the
    // rows a statement changed: what writing a row needs.
    bool writesRows = false;
    // Reading values and telling a read-only statement: what the defaults
    // query of a new row needs.
    bool computesDefaults = false;
    bool setsKey = false;           // sqlite3_key: an encrypted file's key is set
    bool setsBusyTimeout = false;   // sqlite3_busy_timeout
    bool countsParameters = false;  // sqlite3_bind_parameter_count: a query with parameters is refused
    bool clearsBindings = false;    // sqlite3_clear_bindings before a statement runs again
    bool tellsAutocommit = false;   // sqlite3_get_autocommit: whether a transaction is open
    bool tellsNewRowId = false;     // sqlite3_last_insert_rowid: the key the engine gave a new row
    // The names of a result column and of its origin (table column, table,
    // database) and its declared type: without them a result column has no
    // label, no origin and no declared type, and the query cannot be written
    // to.
    bool tellsOrigins = false;
    bool tellsErrorText = false;  // sqlite3_errstr: the engine's text of a result code
    // sqlite3_total_changes: the rows changed by a write, its triggers and
    // foreign-key actions included (whether a write changed other rows).
    bool countsAllChanges = false;
    // sqlite3_update_hook: the table and row id of each row a write changed.
    bool tellsRowChanges = false;
};

// The capabilities of a function table, as SqliteLibrary decides them once
// when a library is loaded.
SqliteCapabilities CapabilitiesOf(const SqliteApi& api) noexcept;

class SqliteLibrary {
public:
    SqliteLibrary();
    // Unloads the library when it is loaded and no connection handle is open.
    ~SqliteLibrary();
    SqliteLibrary(const SqliteLibrary&) = delete;
    SqliteLibrary& operator=(const SqliteLibrary&) = delete;

    // The names tried when no library location is configured, in order.
    static const std::vector<std::string>& DefaultNames();

    // The one library of the process, used by every connection. It stays
    // loaded until the process ends (or UnloadProcessLibrary is called).
    static SqliteLibrary& Process();
    // Unloads the process library, after every connection is gone; does
    // nothing while a connection handle is still open. The program leaves
    // this to the one object that calls it when the process ends; tests call
    // it to start afresh.
    static void UnloadProcessLibrary() noexcept;

    // Does nothing when a library is already loaded. Otherwise tries the
    // location when it is not empty, else the default names.
    void Load(const std::string& libraryLocation);
    // Tries the names in order with dlopen(RTLD_LAZY); the first that loads
    // and exports every function the connection needs is kept, the later
    // ones are not tried. A name with a directory part is opened with the
    // current directory switched to that directory. Throws EZSQLException
    // (without result code) when no name gives a usable library. Does
    // nothing when a library is already loaded.
    void Load(const std::vector<std::string>& names);
    // dlclose; the function table is emptied. Does nothing while a
    // connection handle is open (the functions must stay callable).
    void Unload() noexcept;

    bool Loaded() const noexcept { return native_ != nullptr; }
    // The name (as given to dlopen) of the loaded library; empty if none.
    const std::string& LoadedName() const noexcept { return loadedName_; }
    // The dlopen handle, null when not loaded.
    void* NativeHandle() const noexcept { return native_; }
    // How many times a search has run (successful or not).
    int SearchCount() const noexcept { return searches_; }
    const SqliteApi& Api() const noexcept { return *api_; }
    // What the loaded library can do, decided when it was loaded (nothing
    // while no library is loaded).
    const SqliteCapabilities& Capabilities() const noexcept { return capabilities_; }

    // Connections tell the library of the handles they hold, so that it is
    // never unloaded below them.
    void HandleOpened() noexcept { ++openHandles_; }
    void HandleClosed() noexcept;
    int OpenHandles() const noexcept { return openHandles_; }

    // The message of a failed search over these names: the "found but could
    // not be loaded" one when the last name exists as a file relative to the
    // current directory, else the "None of the dynamic libraries" one.
    static std::string SearchFailureMessage(const std::vector<std::string>& names);

private:
    // dlopen of one name, with the directory switch; null when it fails or
    // lacks a function the connection needs (it is closed again then).
    static void* OpenOne(const std::string& name, SqliteApi& api);

    void* native_ = nullptr;
    std::string loadedName_;
    std::unique_ptr<SqliteApi> api_;   // all null while not loaded
    SqliteCapabilities capabilities_;  // of api_, all false while not loaded
    int searches_ = 0;
    int openHandles_ = 0;
};

}  // namespace pe
