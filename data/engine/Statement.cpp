#include "data/engine/Statement.h"

#include "data/base/Exceptions.h"
#include "data/engine/SqliteApi.h"
#include "data/engine/TZConnection.h"

namespace pe {

Statement::Statement(TZConnection& connection, const std::string& sql)
    : connection_(connection), api_(connection.Api()), sql_(sql)
{
    if (!connection_.Connected())
        throw EDatabaseError::ForComponent(connection_.Name(), "Not connected");
    const char* rest = nullptr;
    sqlite3_stmt* stmt = nullptr;
    int rc =
        api_.prepare_v2(connection_.Handle(), sql_.c_str(), static_cast<int>(sql_.size() + 1), &stmt, &rest);
    if (rc != SQLITE_OK) {
        if (stmt)
            api_.finalize(stmt);
        connection_.Check(rc);
    }
    tail_ = rest ? static_cast<std::size_t>(rest - sql_.c_str()) : sql_.size();
    stmt_ = stmt;
    if (stmt_)
        connection_.RegisterStatement(this);
}

bool Statement::TailHoldsMore() const
{
    const SqliteApi& api = api_;
    const char* const end = sql_.c_str() + sql_.size();
    const char* rest = sql_.c_str() + tail_;
    while (rest < end) {
        const char* next = nullptr;
        sqlite3_stmt* stmt = nullptr;
        const int rc =
            api.prepare_v2(connection_.Handle(), rest, static_cast<int>(end - rest + 1), &stmt, &next);
        if (stmt)
            api.finalize(stmt);
        if (rc != SQLITE_OK || stmt)
            return true;
        if (!next || next <= rest)
            return false;
        rest = next;
    }
    return false;
}

void Statement::Finish(int rc)
{
    api_.reset(stmt_);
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
    api_.reset(stmt_);
    return rc;
}

Statement::~Statement()
{
    Finalize();
}

void Statement::Finalize() noexcept
{
    if (!stmt_)
        return;
    api_.finalize(stmt_);
    stmt_ = nullptr;
    connection_.UnregisterStatement(this);
}

}  // namespace pe
