/*
 * Collects statement texts by installing a trace callback on the connection's SQLite handle. An
 * open observer installs it again on each newly opened handle, and the constructor does so at once
 * if the connection is already open.
 */
#include "StatementLog.h"

#include "data/engine/EngineAccess.h"
#include "data/engine/SqliteApi.h"
#include "data/engine/SqliteLibrary.h"
#include "data/engine/TZConnection.h"

namespace pe::test {

StatementLog::StatementLog(TZConnection& connection) : connection_(connection)
{
    connection_.SetOpenObserver([this] { Attach(EngineAccess::Handle(connection_)); });
    if (connection_.Connected())
        Attach(EngineAccess::Handle(connection_));
}

StatementLog::~StatementLog()
{
    // The observer and the trace callback both hold a raw pointer to this log, so both are
    // withdrawn before it goes away.
    connection_.SetOpenObserver(nullptr);
    const SqliteApi& api = EngineAccess::Api(connection_);
    if (connection_.Connected() && api.trace_v2)
        api.trace_v2(EngineAccess::Handle(connection_), 0, nullptr, nullptr);
}

bool StatementLog::Available() const noexcept
{
    return SqliteLibrary::Process().Loaded() && EngineAccess::Api(connection_).trace_v2 != nullptr;
}

void StatementLog::Attach(sqlite3* handle)
{
    const SqliteApi& api = EngineAccess::Api(connection_);
    if (api.trace_v2)
        api.trace_v2(handle, SQLITE_TRACE_STMT, &StatementLog::OnTrace, this);
}

int StatementLog::OnTrace(unsigned type, void* context, void*, void* text)
{
    // The context is the log passed in Attach; the text is copied because SQLite owns the pointer.
    if (type == SQLITE_TRACE_STMT && text)
        static_cast<StatementLog*>(context)->statements_.emplace_back(static_cast<const char*>(text));
    return 0;
}

}  // namespace pe::test
