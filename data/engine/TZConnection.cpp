#include "data/engine/TZConnection.h"

#include "data/base/AsciiChar.h"
#include "data/base/Exceptions.h"
#include "data/base/SameText.h"
#include "data/base/ValueConvert.h"
#include "data/engine/DriverManager.h"
#include "data/engine/EngineAccess.h"
#include "data/engine/SqliteApi.h"
#include "data/engine/SqliteLibrary.h"
#include "data/engine/Statement.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace pe {

namespace {

// Whether a Properties entry "name=value" is one of that name (any letter case).
bool EntryNamed(std::string_view entry, std::string_view name)
{
    // An entry without '=' belongs to no name: "uid=x" matches "UID", a bare "UID" does not.
    const std::size_t equals = entry.find('=');
    return equals != std::string_view::npos && SameTextIgnoringCase(entry.substr(0, equals), name);
}

// The texts of the result codes 0 to 26, used when the library cannot give
// one itself.
const char* const kFallbackTexts[] = {
    "not an error",
    "SQL logic error or missing database",
    "internal SQLite implementation flaw",
    "access permission denied",
    "callback requested query abort",
    "database is locked",
    "database table is locked",
    "out of memory",
    "attempt to write a readonly database",
    "interrupted",
    "disk I/O error",
    "database disk image is malformed",
    "table or record not found",
    "database is full",
    "unable to open database file",
    "database locking protocol failure",
    "table contains no data",
    "database schema has changed",
    "too much data for one table row",
    "constraint failed",
    "datatype mismatch",
    "library routine called out of sequence",
    "kernel lacks large file support",
    "authorization denied",
    "auxiliary database format error",
    "bind index out of range",
    "file is encrypted or is not a database",
};

// Leading and trailing blanks and control characters removed.
std::string Trimmed(const char* text)
{
    // A null pointer counts as empty text.
    std::string s = text ? text : "";
    // Without the cast, bytes above 127 would be negative where char is signed, and UTF-8 letters
    // at the ends would be cut off as blanks.
    auto keep = [](char c) { return static_cast<unsigned char>(c) > ' '; };
    auto first = std::find_if(s.begin(), s.end(), keep);
    // base() points one past the last kept character: " ab\n" gives first 1 and last 3, so "ab".
    // In a text of blanks only, first is the end and last the beginning, which the comparison
    // below turns into an empty result.
    auto last = std::find_if(s.rbegin(), s.rend(), keep).base();
    return first < last ? std::string(first, last) : std::string();
}

// The library's own wording is asked for only with a handle and a library that can give it;
// otherwise the table answers. Code 14 without a handle gives "unable to open database file",
// while 266 lies past the table and gives "unknown error".
std::string ErrorText(const SqliteApi& api, const SqliteCapabilities& can, int resultCode, bool haveHandle)
{
    if (resultCode == SQLITE_OK)
        return kFallbackTexts[0];
    if (resultCode == SQLITE_NOMEM)
        return kFallbackTexts[SQLITE_NOMEM];
    if (haveHandle && can.tellsErrorText)
        return Trimmed(api.errstr(resultCode));
    constexpr int count = sizeof kFallbackTexts / sizeof kFallbackTexts[0];
    if (resultCode > 0 && resultCode < count)
        return kFallbackTexts[resultCode];
    return "unknown error";
}

// A whole number in decimal, with an optional sign; nothing else around it.
std::optional<int> WholeNumber(const std::string& text)
{
    const std::optional<std::int64_t> number = ParseInt64Strict(text);
    // Checked in 64 bits before narrowing: 2147483648 parses well but gives nullopt here instead
    // of wrapping to a negative number.
    if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*number);
}

bool IsTrue(const std::string& text)
{
    // The words count in any letter case, and so does any whole number but 0: "yes" and "2" are
    // true, "off" and "0" are false because they are neither.
    for (const char* word : {"ON", "T", "TRUE", "Y", "YES"})
        if (SameTextIgnoringCase(text, word))
            return true;
    std::optional<int> number = WholeNumber(text);
    return number && *number != 0;
}

// A setting that is written into a PRAGMA text has to be one plain word or
// number; anything else could change the statement.
void CheckPragmaWord(const std::string& setting, const std::string& value)
{
    // "NORMAL" passes, "1; x" is refused for its semicolon and blank. An empty value passes too,
    // so the caller leaves empty settings out beforehand.
    bool plain = std::all_of(value.begin(), value.end(), [](char c) {
        return IsAsciiLetterOrDigit(c) || c == '_' || c == '-' || c == '+';
    });
    if (!plain)
        throw EZSQLException("Invalid value \"" + value + "\" for the connection setting " + setting);
}

}  // namespace

TZConnection::TZConnection(TComponent* owner) : TComponent(owner), database_(PLAYLISTEDIT_DATABASE) {}

TZConnection::~TZConnection()
{
    try {
        // Disconnect throws when the engine refuses to close the handle. A destructor is noexcept
        // by default, so an exception leaving it would end the program.
        Disconnect();
    } catch (const Exception& error) {
        // Nothing above a destructor can take the error any more: it is
        // written to standard error and the connection counts as closed.
        std::fprintf(stderr, "%s: error while closing the database: %s\n",
                     Name().empty() ? ClassName() : Name().c_str(), error.what());
    } catch (...) {
        std::fprintf(stderr, "%s: unknown error while closing the database\n",
                     Name().empty() ? ClassName() : Name().c_str());
    }
}

void TZConnection::SetConnected(bool connected)
{
    // Connected may be read before Database or Protocol, so opening here could use half the
    // settings. The last value read counts: a later false takes the wish back.
    if (IsLoading()) {
        connectWanted_ = connected;
        return;
    }
    if (connected)
        Connect();
    else
        Disconnect();
}

void TZConnection::SetProperty(const std::string& name, const PropValue& value, LoadContext& context)
{
    if (name == "ControlsCodePage") {
        const std::string& codePage = value.AsIdentifier(name);
        if (codePage != "cCP_UTF8")
            throw EReadError::InvalidPropertyValue("ControlsCodePage",
                                                   codePage + " (only cCP_UTF8 is supported)");
    } else if (name == "AutoEncodeStrings") {
        // True is kept as "AutoEncodeStrings=ON", false as the same name with an empty value. The
        // first entry of that name is overwritten in place, which is the one PropertyValue reads.
        std::string entry = std::string("AutoEncodeStrings=") + (value.AsBoolean(name) ? "ON" : "");
        auto it = std::find_if(properties_.begin(), properties_.end(),
                               [](const std::string& line) { return EntryNamed(line, "AutoEncodeStrings"); });
        if (it != properties_.end())
            *it = entry;
        else
            properties_.push_back(entry);
    } else if (name == "Properties.Strings") {
        // The stored list replaces everything properties_ held before, an entry written by
        // AutoEncodeStrings included.
        properties_ = value.AsStringList(name);
        // Done at once, so that the password does not stay readable in Properties.
        TakeOutLoginProperties();
    } else if (name == "Connected") {
        SetConnected(value.AsBoolean(name));
    } else if (name == "Port") {
        std::int64_t port = value.AsInteger(name);
        // Compared as a 64-bit number before the cast, so a huge value cannot wrap into the valid
        // range; 65536 throws.
        if (port < 0 || port > 65535)
            throw EReadError::InvalidPropertyValue("Port", std::to_string(port));
        port_ = static_cast<int>(port);
    } else if (name == "Database") {
        const std::string& path = value.AsString(name);
        database_ = path == kConfiguredDatabase ? std::string(PLAYLISTEDIT_DATABASE) : path;
    } else if (name == "Protocol") {
        protocol_ = value.AsString(name);
    } else {
        TComponent::SetProperty(name, value, context);
    }
}

void TZConnection::Loaded()
{
    TComponent::Loaded();
    if (connectWanted_) {
        // Cleared before the attempt, so a Connect that throws leaves no wish behind for another
        // call of Loaded.
        connectWanted_ = false;
        Connect();
    }
}

std::optional<std::string> TZConnection::PropertyValue(std::string_view name) const
{
    for (const std::string& line : properties_)
        if (EntryNamed(line, name))
            return line.substr(line.find('=') + 1);
    return std::nullopt;
}

void TZConnection::TakeOutLoginProperties()
{
    struct Target {
        const char* name;
        std::string* field;
    };
    const Target targets[] = {{"UID", &user_},
                              {"username", &user_},
                              {"PWD", &password_},
                              {"password", &password_},
                              {"LibLocation", &libraryLocation_}};
    // Entries are taken in list order, so a later one overwrites an earlier one for the same
    // field: "UID=a" followed by "username=b" leaves "b". The iterator moves on only past kept
    // entries, because erase already returns the next one.
    for (auto it = properties_.begin(); it != properties_.end();) {
        const Target* target = std::find_if(std::begin(targets), std::end(targets),
                                            [&](const Target& t) { return EntryNamed(*it, t.name); });
        if (target == std::end(targets)) {
            ++it;
            continue;
        }
        *target->field = it->substr(it->find('=') + 1);
        it = properties_.erase(it);
    }
}

const SqliteApi& TZConnection::Api() const
{
    return SqliteLibrary::Process().Api();
}

const SqliteCapabilities& TZConnection::Capabilities() const
{
    return SqliteLibrary::Process().Capabilities();
}

void TZConnection::Fail(int resultCode, bool withHandle) const
{
    throw EZSQLException("SQL Error: " + ErrorText(Api(), Capabilities(), resultCode, withHandle),
                         resultCode);
}

void TZConnection::Check(int resultCode) const
{
    // While Connect sets up a new handle, handle_ is already filled, so errors there can carry the
    // library's own text.
    if (!Passes(resultCode))
        Fail(resultCode, handle_ != nullptr);
}

void TZConnection::RefuseStatement() const
{
    Fail(SQLITE_ERROR, handle_ != nullptr);
}

void TZConnection::Connect()
{
    // Connecting twice is harmless: the open handle and the kept definitions stay as they are.
    if (handle_)
        return;
    const DatabaseDriver* driver = DriverManager::Find(protocol_);
    if (!driver)
        throw EZSQLException("Requested database driver was not found");
    // Properties hands out a list that callers can change, so login entries may have come in since
    // loading. This has to precede the test of libraryLocation_ below, which it may fill.
    TakeOutLoginProperties();

    SqliteLibrary& library = SqliteLibrary::Process();
    // A given location is the only candidate; the driver's names are not tried after it.
    if (libraryLocation_.empty())
        library.Load(driver->libraryNames);
    else
        library.Load(std::vector<std::string>{libraryLocation_});
    const SqliteApi& api = library.Api();
    const SqliteCapabilities& can = library.Capabilities();

    // The file is opened for reading and writing and created when missing,
    // as sqlite3_open does, but without the handle's own mutex: every engine
    // call of this program is made on the main thread, so the mutex would
    // only be taken and released again around each call (a large part of
    // the work of reading a table). A library without sqlite3_open_v2 gets
    // the plain open.
    sqlite3* db = nullptr;
    const int rc =
        can.opensWithFlags
            ? api.open_v2(database_.c_str(), &db,
                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
            : api.open(database_.c_str(), &db);
    // SQLite normally gives a handle even when opening fails, and that handle must be closed. So
    // only a missing one ends here, with nothing to close, and rc is checked after the guard below
    // has taken the handle over.
    if (!db)
        Fail(SQLITE_ERROR, false);

    // The new handle is the connection's while the set-up runs (its
    // statements run on it); on any failure it is closed again and the
    // connection is left closed.
    struct OpeningHandle {
        TZConnection& connection;
        SqliteLibrary& library;
        // Set as the last step of Connect; until then every exception closes the handle through
        // the destructor.
        bool kept = false;
        OpeningHandle(TZConnection& c, SqliteLibrary& l, sqlite3* handle) : connection(c), library(l)
        {
            // Balanced by one HandleClosed, either in the destructor below or in Disconnect once
            // the handle is kept.
            library.HandleOpened();
            connection.handle_ = Opaque(handle);
        }
        ~OpeningHandle()
        {
            if (kept)
                return;
            sqlite3* handle = Raw(connection.handle_);
            connection.handle_ = nullptr;
            library.Api().close(handle);
            library.HandleClosed();
        }
        // A copy would close the same handle a second time.
        OpeningHandle(const OpeningHandle&) = delete;
        OpeningHandle& operator=(const OpeningHandle&) = delete;
    } opening(*this, library, db);

    Check(rc);
    if (openObserver_)
        openObserver_();
    std::optional<std::string> encrypted = PropertyValue("encrypted");
    // An encrypted file needs its key before the first statement reads it, hence ahead of
    // RunSetupStatements.
    if (encrypted && IsTrue(*encrypted) && can.setsKey)
        Check(api.key(db, password_.data(), static_cast<int>(password_.size())));
    std::optional<std::string> busyTimeout = PropertyValue("busytimeout");
    std::optional<int> milliseconds = busyTimeout ? WholeNumber(*busyTimeout) : std::nullopt;
    if (milliseconds && *milliseconds >= 0 && can.setsBusyTimeout)
        Check(api.busy_timeout(db, *milliseconds));
    RunSetupStatements();
    opening.kept = true;
}

void TZConnection::RunSetupStatements()
{
    std::vector<std::string> statements;
    std::optional<std::string> cacheSize = PropertyValue("cache_size");
    std::optional<int> pages = cacheSize ? WholeNumber(*cacheSize) : std::nullopt;
    // A missing setting and one that is no whole number, such as "abc", both give 10000.
    statements.push_back("PRAGMA cache_size = " + std::to_string(pages.value_or(10000)));
    for (const char* setting : {"synchronous", "locking_mode"}) {
        std::string value = PropertyValue(setting).value_or("");
        if (value.empty())
            continue;
        CheckPragmaWord(setting, value);
        statements.push_back(std::string("PRAGMA ") + setting + " = " + value);
    }
    statements.push_back("PRAGMA show_datatypes = ON");
    // The file's foreign keys are enforced unless a setting turns them off:
    // the engine's default (off) would let a delete or key change leave rows
    // that point at nothing, a state the file's own definition forbids. A
    // library built without foreign keys passes over the statement.
    std::optional<std::string> foreignKeys = PropertyValue("foreign_keys");
    const bool enforced = !foreignKeys || foreignKeys->empty() || IsTrue(*foreignKeys);
    statements.push_back(std::string("PRAGMA foreign_keys = ") + (enforced ? "1" : "0"));

    for (const std::string& sql : statements)
        Statement(*this, sql).ExecuteOnce();
}

void TZConnection::Disconnect()
{
    if (!handle_)
        return;
    // A copy, because a closing dataset may take itself or others out of dataSets_, which would
    // upset a loop over the list itself.
    std::vector<ConnectionClient*> dataSets = dataSets_;
    for (ConnectionClient* dataSet : dataSets) {
        if (std::find(dataSets_.begin(), dataSets_.end(), dataSet) == dataSets_.end())
            continue;  // went away while an earlier one closed
        try {
            dataSet->CloseForConnection();
        } catch (...) {
            // A dataset that cannot close cleanly is left; the next one is
            // closed all the same.
        }
    }
    // SQLite's close refuses with SQLITE_BUSY while prepared statements remain. Each pointer
    // leaves the list before Finalize, so an UnregisterStatement call made during it would find
    // nothing to erase.
    while (!statements_.empty()) {
        Statement* statement = statements_.back();
        statements_.pop_back();
        statement->Finalize();
    }
    // The definitions describe this file, and the next Connect may open another. References given
    // out by TableInfo and KeptDefinition end here.
    tableInfo_.clear();
    sqlite3* db = Raw(handle_);
    // Cleared before the close, so the connection counts as closed even if the engine refuses and
    // Fail throws.
    handle_ = nullptr;
    int rc = Api().close(db);
    if (rc != SQLITE_OK) {
        // The handle stays open in the engine; the library must not be
        // unloaded below it.
        Fail(rc, false);
    }
    SqliteLibrary::Process().HandleClosed();
}

TZConnection::TableInfoEntry& TZConnection::KeptTableInfo(const std::string& database,
                                                          const std::string& table)
{
    // Names are compared exactly, so "Songs" and "songs" get an entry each.
    for (TableInfoEntry& entry : tableInfo_)
        if (entry.database == database && entry.table == table)
            return entry;

    // The definition is read before anything is added: if reading throws, no entry is left and the
    // next call tries again.
    tableInfo_.push_back({database, table, ReadTableDefinition(*this, database, table)});
    return tableInfo_.back();
}

const std::vector<TableColumnInfo>& TZConnection::TableInfo(const std::string& database,
                                                            const std::string& table)
{
    return KeptTableInfo(database, table).definition.columns;
}

std::int64_t TZConnection::TableInfoSchemaVersion(const std::string& database, const std::string& table)
{
    return KeptTableInfo(database, table).definition.schemaVersion;
}

const TableDefinition& TZConnection::KeptDefinition(const std::string& database, const std::string& table)
{
    return KeptTableInfo(database, table).definition;
}

void TZConnection::AcceptSchemaVersion(const std::string& database, const std::string& table,
                                       std::int64_t version)
{
    // Only the cookie changes; the columns stay as they were read.
    KeptTableInfo(database, table).definition.schemaVersion = version;
}

bool TZConnection::InAutocommit() const noexcept
{
    // The capability is tested before the call, since the library may lack the function. SQLite
    // gives 0 while a transaction is open.
    return !handle_ || !Capabilities().tellsAutocommit || Api().get_autocommit(Raw(handle_)) != 0;
}

long long TZConnection::Changes() const noexcept
{
    return handle_ && Capabilities().writesRows ? Api().changes(Raw(handle_)) : 0;
}

std::optional<std::int64_t> TZConnection::LastInsertRowId() const noexcept
{
    // nullopt is kept apart from 0, which SQLite itself gives when the handle has not inserted a
    // row yet.
    if (!handle_ || !Capabilities().tellsNewRowId)
        return std::nullopt;
    return Api().last_insert_rowid(Raw(handle_));
}

void TZConnection::RegisterStatement(Statement* statement)
{
    // Added at the back, where Disconnect starts, so the newest statement is finalized first.
    statements_.push_back(statement);
}

void TZConnection::UnregisterStatement(Statement* statement) noexcept
{
    auto it = std::find(statements_.begin(), statements_.end(), statement);
    // Finding nothing is normal for a statement that Disconnect has already taken out.
    if (it != statements_.end())
        statements_.erase(it);
}

void TZConnection::RegisterDataSet(ConnectionClient* dataSet)
{
    // Kept once however often it registers, so a single UnregisterDataSet removes it for good.
    if (std::find(dataSets_.begin(), dataSets_.end(), dataSet) == dataSets_.end())
        dataSets_.push_back(dataSet);
}

void TZConnection::UnregisterDataSet(ConnectionClient* dataSet) noexcept
{
    auto it = std::find(dataSets_.begin(), dataSets_.end(), dataSet);
    if (it != dataSets_.end())
        dataSets_.erase(it);
}

}  // namespace pe
