// The engine's own handles behind the connection and its statements, for the
// engine folder itself and for the tests, benchmarks and fuzz targets that
// watch the engine. The rest of the program never includes this header
// (scripts/check-engine-boundary.sh fails the test command when it does):
// above the engine folder a raw call does not compile, because the public
// headers hand out no handle and name none of the library's types.
#pragma once

#include "data/engine/SqliteApi.h"
#include "data/engine/Statement.h"
#include "data/engine/TZConnection.h"

namespace pe {

// The opaque handles of the public headers as the library's own types, and
// back: the same pointers, only named differently.
inline sqlite3* Raw(OpaqueConnection* handle) noexcept
{
    return reinterpret_cast<sqlite3*>(handle);
}
inline OpaqueConnection* Opaque(sqlite3* handle) noexcept
{
    return reinterpret_cast<OpaqueConnection*>(handle);
}
inline sqlite3_stmt* Raw(OpaqueStatement* handle) noexcept
{
    return reinterpret_cast<sqlite3_stmt*>(handle);
}
inline OpaqueStatement* Opaque(sqlite3_stmt* handle) noexcept
{
    return reinterpret_cast<OpaqueStatement*>(handle);
}

class EngineAccess {
public:
    // The connection's handle; null while closed.
    static sqlite3* Handle(const TZConnection& connection) noexcept { return Raw(connection.handle_); }
    // The statement's handle; null when the text held no statement or the
    // statement was finalized.
    static sqlite3_stmt* Handle(const Statement& statement) noexcept { return Raw(statement.stmt_); }
    // The process library's function table.
    static const SqliteApi& Api(const TZConnection& connection) { return connection.Api(); }
};

}  // namespace pe
