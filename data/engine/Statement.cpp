/*
 * Wraps one prepared SQLite statement from compiling its text, through binding and stepping, to
 * finalizing it. The constructor prepares the first statement and registers it with the
 * connection, which can then finalize it when closing. Library calls go through the connection's
 * function table, and result codes that matter go to its Check, which throws on failure. Paths
 * that may throw after a step reset the statement first, so it can be used again. Functions the
 * library may lack are guarded by capability flags, except the binding ones, which rely on the
 * caller.
 */
#include "data/engine/Statement.h"

#include "data/base/Exceptions.h"
#include "data/engine/EngineAccess.h"
#include "data/engine/SqliteApi.h"
#include "data/engine/SqliteLibrary.h"
#include "data/engine/TZConnection.h"

#include <climits>

namespace pe {

// The header spells these codes as plain numbers to do without sqlite3.h; a mismatch stops the
// build here.
static_assert(Passes(SQLITE_OK) && Passes(SQLITE_ROW) && Passes(SQLITE_DONE) && !Passes(SQLITE_ERROR));
static_assert(kRowCode == SQLITE_ROW);
// ColumnValue::Class casts the engine's number straight to the enum, so the values must be equal.
static_assert(static_cast<int>(StorageClass::Integer) == SQLITE_INTEGER &&
              static_cast<int>(StorageClass::Real) == SQLITE_FLOAT &&
              static_cast<int>(StorageClass::Text) == SQLITE_TEXT &&
              static_cast<int>(StorageClass::Blob) == SQLITE_BLOB &&
              static_cast<int>(StorageClass::Null) == SQLITE_NULL);

Statement::Statement(TZConnection& connection, const std::string& sql)
    : connection_(connection), api_(EngineAccess::Api(connection)), readers_(api_), sql_(sql)
{
    if (!connection_.Connected())
        throw EDatabaseError::ForComponent(connection_.Name(), "Not connected");
    const char* rest = nullptr;
    sqlite3_stmt* stmt = nullptr;
    // The length includes the terminating zero: "SELECT 1" has 8 characters and 9 is passed.
    int rc = api_.prepare_v2(EngineAccess::Handle(connection_), sql_.c_str(),
                             static_cast<int>(sql_.size() + 1), &stmt, &rest);
    // Check throws, and the destructor does not run for an object whose constructor threw, so a
    // statement must be finalized before it.
    if (rc != SQLITE_OK) {
        if (stmt)
            api_.finalize(stmt);
        connection_.Check(rc);
    }
    // Kept as an offset into sql_. For "SELECT 1; SELECT 2" it is 9, just after the semicolon.
    tail_ = rest ? static_cast<std::size_t>(rest - sql_.c_str()) : sql_.size();
    stmt_ = Opaque(stmt);
    // A text without a statement is not registered, which matches Finalize: it unregisters only
    // when there was a handle.
    if (Raw(stmt_))
        connection_.RegisterStatement(this);
}

// Compiles the rest piece by piece without running it. A tail of " -- note" compiles to no
// statement and gives false; " SELECT 2" gives a statement, and so true.
bool Statement::TailHoldsMore() const
{
    const SqliteApi& api = api_;
    const char* const end = sql_.c_str() + sql_.size();
    const char* rest = sql_.c_str() + tail_;
    while (rest < end) {
        const char* next = nullptr;
        sqlite3_stmt* stmt = nullptr;
        const int rc = api.prepare_v2(EngineAccess::Handle(connection_), rest,
                                      static_cast<int>(end - rest + 1), &stmt, &next);
        if (stmt)
            api.finalize(stmt);
        if (rc != SQLITE_OK || stmt)
            return true;
        // Without progress in the text the loop would never end.
        if (!next || next <= rest)
            return false;
        rest = next;
    }
    return false;
}

void Statement::Reset() noexcept
{
    // The statement may have been finalized before a ResetGuard's scope ends, so a null handle is
    // passed over.
    if (stmt_)
        api_.reset(Raw(stmt_));
}

void Statement::Finish(int rc)
{
    // Reset comes first because Check may throw; after DONE it passes and Step returns false.
    api_.reset(Raw(stmt_));
    connection_.Check(rc);
}

void Statement::ExecuteOnce()
{
    connection_.Check(TryExecuteOnce());
}

int Statement::TryExecuteOnce() noexcept
{
    int rc = api_.step(stmt_);
    while (rc == SQLITE_ROW)
        rc = api_.step(stmt_);
    api_.reset(Raw(stmt_));
    // The step's code is returned, not the one from reset: a statement giving two rows steps
    // through ROW, ROW and DONE and returns 101.
    return rc;
}

int Statement::ColumnCount() const noexcept
{
    return connection_.Capabilities().readsValues ? api_.column_count(Raw(stmt_)) : 0;
}

namespace {

std::string TextOrEmpty(const char* text)
{
    return text ? std::string(text) : std::string();
}

}  // namespace

ColumnOrigin Statement::Origin(int column) const
{
    ColumnOrigin origin;
    if (!connection_.Capabilities().tellsOrigins)
        return origin;
    origin.label = TextOrEmpty(api_.column_name(Raw(stmt_), column));
    origin.originName = TextOrEmpty(api_.column_origin_name(Raw(stmt_), column));
    origin.tableName = TextOrEmpty(api_.column_table_name(Raw(stmt_), column));
    origin.databaseName = TextOrEmpty(api_.column_database_name(Raw(stmt_), column));
    // An absent declared type stays nullopt, distinct from an empty string.
    if (const char* declared = api_.column_decltype(Raw(stmt_), column))
        origin.declaredType = declared;
    return origin;
}

bool Statement::IsReadOnly() const noexcept
{
    // The flag also requires the value readers, so the answer can be false even when
    // sqlite3_stmt_readonly exists.
    return connection_.Capabilities().computesDefaults && api_.stmt_readonly(Raw(stmt_)) != 0;
}

int Statement::ParameterCount() const noexcept
{
    // SQLite reports the largest parameter index, so a lone ?5 counts as 5.
    return connection_.Capabilities().countsParameters ? api_.bind_parameter_count(Raw(stmt_)) : 0;
}

void Statement::ClearBindings()
{
    if (connection_.Capabilities().clearsBindings)
        connection_.Check(api_.clear_bindings(Raw(stmt_)));
}

// The binding functions are optional and not tested here: callers need the writesRows capability.
// SQLite refuses to bind while a statement is stepped and not yet reset.
void Statement::BindNull(int index)
{
    connection_.Check(api_.bind_null(Raw(stmt_), index));
}

void Statement::BindInteger(int index, std::int64_t value)
{
    connection_.Check(api_.bind_int64(Raw(stmt_), index, value));
}

void Statement::BindReal(int index, double value)
{
    connection_.Check(api_.bind_double(Raw(stmt_), index, value));
}

// An empty text or BLOB is a value, not NULL: never a null pointer.
void Statement::BindText(int index, std::string_view text)
{
    // Check throws here, so the casts to int below never see a size above INT_MAX.
    if (text.size() > static_cast<std::size_t>(INT_MAX))
        connection_.Check(SQLITE_TOOBIG);
    connection_.Check(api_.bind_text(Raw(stmt_), index, text.data() ? text.data() : "",
                                     static_cast<int>(text.size()), SQLITE_STATIC));
}

// Follows the size and null-pointer rules of BindText, but stores the value as a BLOB.
void Statement::BindBlob(int index, std::string_view data)
{
    if (data.size() > static_cast<std::size_t>(INT_MAX))
        connection_.Check(SQLITE_TOOBIG);
    connection_.Check(api_.bind_blob(Raw(stmt_), index, data.data() ? data.data() : "",
                                     static_cast<int>(data.size()), SQLITE_STATIC));
}

Statement::~Statement()
{
    Finalize();
}

void Statement::Finalize() noexcept
{
    // After the connection has closed the statement, the destructor returns here without touching
    // connection_.
    if (!stmt_)
        return;
    api_.finalize(Raw(stmt_));
    stmt_ = nullptr;
    connection_.UnregisterStatement(this);
}

}  // namespace pe
