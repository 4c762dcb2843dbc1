/*
 * Collects what the engine reports about changed rows while one statement runs, and judges
 * afterwards whether the watched table changed beyond the statement's own rows. The constructor
 * notes the change counter and installs the hook, whose calls reach Note through Told and fill the
 * list of changes. OtherRowsChanged consults the counter first and turns to the list only when the
 * counter leaves doubt.
 */
#include "data/engine/RowChangeWatch.h"

#include "data/base/SameText.h"
#include "data/engine/EngineAccess.h"
#include "data/engine/SqliteApi.h"
#include "data/engine/SqliteLibrary.h"
#include "data/engine/TZConnection.h"

namespace pe {

// The engine's callback, with the engine's own parameter types.
struct RowChangeWatchHook {
    static void Told(void* watch, int operation, const char* database, const char* table, sqlite3_int64 rowId)
    {
        static_cast<RowChangeWatch*>(watch)->Note(operation, database, table, rowId);
    }
};

RowChangeWatch::RowChangeWatch(TZConnection& connection, std::string database, std::string table)
    : connection_(connection), database_(std::move(database)), table_(std::move(table))
{
    if (!connection_.Connected())
        return;
    const SqliteApi& api = EngineAccess::Api(connection_);
    const SqliteCapabilities& can = connection_.Capabilities();
    if (can.countsAllChanges) {
        countBefore_ = api.total_changes(EngineAccess::Handle(connection_));
        counted_ = true;
    }
    if (can.tellsRowChanges) {
        // The engine keeps one update hook per connection, so this replaces any earlier one, and
        // it holds the raw address of this object until the destructor takes the hook out.
        api.update_hook(EngineAccess::Handle(connection_), &RowChangeWatchHook::Told, this);
        notified_ = true;
    }
}

RowChangeWatch::~RowChangeWatch()
{
    if (notified_ && connection_.Connected())
        EngineAccess::Api(connection_).update_hook(EngineAccess::Handle(connection_), nullptr, nullptr);
}

void RowChangeWatch::Note(int operation, const char* database, const char* table, std::int64_t rowId) noexcept
{
    if (!table || !SameTextIgnoringCase(table, table_))
        return;
    if (!database_.empty() && (!database || !SameTextIgnoringCase(database, database_)))
        return;
    const Change change = operation == SQLITE_INSERT   ? Change::Inserted
                          : operation == SQLITE_DELETE ? Change::Deleted
                                                       : Change::Updated;
    // Note runs inside a call from the engine's C code, so no exception may leave it.
    try {
        changes_.push_back({change, rowId});
    } catch (...) {
        lost_ = true;  // out of memory: the table is read again
    }
}

long long RowChangeWatch::RowsCounted() const noexcept
{
    if (!counted_ || !connection_.Connected())
        return -1;
    return EngineAccess::Api(connection_).total_changes(EngineAccess::Handle(connection_)) - countBefore_;
}

bool RowChangeWatch::OtherRowsChanged(long long ownRows) const noexcept
{
    const long long counted = RowsCounted();
    if (counted >= 0 && counted <= ownRows)
        return false;  // the statement changed its own rows and nothing else
    // With ownRows 1 and 3 counted, two entries mean another row of this table changed, while a
    // single entry puts the other changes in other tables.
    if (notified_ && !lost_ && !changes_.empty())
        return static_cast<long long>(changes_.size()) > ownRows;
    return true;  // the engine cannot say which table the other rows are in
}

}  // namespace pe
