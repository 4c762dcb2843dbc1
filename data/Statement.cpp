/*
 * Ties an engine statement's life to its connection: the constructor prepares and registers it,
 * and Finalize, run by the destructor or by the closing connection, releases it once.
 */
#include "Statement.h"

#include "Exceptions.h"
#include "SqliteApi.h"
#include "TZConnection.h"

namespace pe {

Statement::Statement(TZConnection& connection, const std::string& sql, std::string* tail)
    : connection_(connection), sql_(sql)
{
    if (!connection_.Connected())
        throw EDatabaseError::ForComponent(connection_.Name(), "Not connected");
    const SqliteApi& api = connection_.Api();
    const char* rest = nullptr;
    sqlite3_stmt* stmt = nullptr;
    // The length counts the terminating zero, which lets the engine skip copying the text.
    int rc =
        api.prepare_v2(connection_.Handle(), sql_.c_str(), static_cast<int>(sql_.size() + 1), &stmt, &rest);
    if (rc != SQLITE_OK) {
        if (stmt)
            api.finalize(stmt);
        connection_.Check(rc);
    }
    if (tail)
        *tail = rest ? std::string(rest) : std::string();
    stmt_ = stmt;
    // Text that prepares nothing leaves stmt_ null, so it is neither registered nor finalized.
    if (stmt_)
        connection_.RegisterStatement(this);
}

Statement::~Statement()
{
    Finalize();
}

void Statement::Finalize() noexcept
{
    if (!stmt_)
        return;
    connection_.Api().finalize(stmt_);
    stmt_ = nullptr;
    connection_.UnregisterStatement(this);
}

}  // namespace pe
