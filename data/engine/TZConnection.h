// The connection to the playlist database: loads the SQLite library on first
// use, opens the configured file and holds the one connection handle on which
// every statement of the program runs.
#pragma once

#include "data/base/TComponent.h"
#include "data/engine/ConnectionClient.h"
#include "data/engine/TableInfo.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pe {

// The engine's connection handle, opaque: only the engine folder turns it
// into the library's own type (EngineAccess.h).
struct OpaqueConnection;
struct SqliteApi;
struct SqliteCapabilities;
class Statement;

class TZConnection : public TComponent {
public:
    explicit TZConnection(TComponent* owner);
    ~TZConnection() override;  // closes; never throws
    const char* ClassName() const noexcept override { return "TZConnection"; }

    bool Connected() const noexcept { return handle_ != nullptr; }
    // While loading only records the wish; otherwise opens or closes.
    void SetConnected(bool connected);
    void Connect();
    void Disconnect();

    const std::string& Database() const noexcept { return database_; }
    void SetDatabase(std::string path) { database_ = std::move(path); }
    const std::string& Protocol() const noexcept { return protocol_; }
    void SetProtocol(std::string protocol) { protocol_ = std::move(protocol); }
    int Port() const noexcept { return port_; }
    const std::string& User() const noexcept { return user_; }
    const std::string& LibraryLocation() const noexcept { return libraryLocation_; }
    void SetLibraryLocation(std::string location) { libraryLocation_ = std::move(location); }
    // The name=value settings handed to the driver.
    std::vector<std::string>& Properties() noexcept { return properties_; }
    const std::vector<std::string>& Properties() const noexcept { return properties_; }
    // The value of the first Properties entry "name=value" of that name (any
    // letter case); nullopt when there is none.
    std::optional<std::string> PropertyValue(std::string_view name) const;

    void SetProperty(const std::string& name, const PropValue& value, LoadContext& context) override;
    void Loaded() override;

    // What the loaded library can do, decided when it was loaded.
    const SqliteCapabilities& Capabilities() const;
    // The result-code check: 0, 100 and 101 pass, any other code throws
    // EZSQLException "SQL Error: %s" with the code's text.
    void Check(int resultCode) const;
    // Fails as the engine fails a statement it cannot run (SQL logic error),
    // for a statement the program refuses to run.
    [[noreturn]] void RefuseStatement() const;
    // PRAGMA table_info of a table, read once and kept while connected.
    const std::vector<TableColumnInfo>& TableInfo(const std::string& database, const std::string& table);
    // The schema cookie of the table's database as it was when the kept
    // definition was read (reads the definition first when it is not kept).
    std::int64_t TableInfoSchemaVersion(const std::string& database, const std::string& table);
    // The whole definition kept for the table (read first when not kept).
    const TableDefinition& KeptDefinition(const std::string& database, const std::string& table);
    // Another program moved the schema cookie on without changing the
    // table (VACUUM, ANALYZE): the kept definition stands under the new
    // cookie from now on.
    void AcceptSchemaVersion(const std::string& database, const std::string& table, std::int64_t version);

    // Statements and datasets that use the connection, so closing can close
    // them first.
    void RegisterStatement(Statement* statement);
    void UnregisterStatement(Statement* statement) noexcept;
    void RegisterDataSet(ConnectionClient* dataSet);
    void UnregisterDataSet(ConnectionClient* dataSet) noexcept;

    // Whether no transaction is open on the handle (true when closed, or
    // when the library cannot tell).
    bool InAutocommit() const noexcept;
    // The rows the last INSERT, UPDATE or DELETE changed (0 when the library
    // cannot count them).
    long long Changes() const noexcept;
    // The row id the engine gave the last new row; nullopt when the library
    // cannot tell.
    std::optional<std::int64_t> LastInsertRowId() const noexcept;

    // Told of every new engine handle right after it opened and before any
    // statement runs on it (diagnostics and tests watch the statements that
    // reach the engine this way, with the handle EngineAccess gives them).
    using OpenObserver = std::function<void()>;
    void SetOpenObserver(OpenObserver observer) { openObserver_ = std::move(observer); }

    // The stored Database value that stands for the path the program was
    // built with.
    static constexpr const char* kConfiguredDatabase = "$(PLAYLISTEDIT_DATABASE)";

private:
    friend class EngineAccess;  // the engine's handle, for the engine folder and the tests

    // The process library's function table.
    const SqliteApi& Api() const;
    // Moves the UID/username, PWD/password and LibLocation entries out of
    // Properties into User, Password and LibraryLocation.
    void TakeOutLoginProperties();
    // The PRAGMA statements of the settings, run on the handle being opened.
    void RunSetupStatements();
    [[noreturn]] void Fail(int resultCode, bool withHandle) const;

    std::string database_;
    std::string protocol_;
    std::string libraryLocation_;
    std::string user_;
    std::string password_;  // never logged or shown
    int port_ = 0;
    std::vector<std::string> properties_;
    bool connectWanted_ = false;
    OpaqueConnection* handle_ = nullptr;
    std::vector<Statement*> statements_;
    std::vector<ConnectionClient*> dataSets_;
    struct TableInfoEntry {
        std::string database;
        std::string table;
        TableDefinition definition;  // its cookie read in the same read transaction
    };
    TableInfoEntry& KeptTableInfo(const std::string& database, const std::string& table);
    std::deque<TableInfoEntry> tableInfo_;  // a deque: earlier entries stay in place
    OpenObserver openObserver_;
};

}  // namespace pe
