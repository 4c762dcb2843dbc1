// What one write changed in its table besides the rows the statement itself
// changed. A table's own rules act inside the write: a foreign key of the
// table on itself (ON DELETE CASCADE, SET NULL, SET DEFAULT, ON UPDATE ...)
// and a trigger that inserts, deletes or updates rows of it. The watch
// learns of them from the engine, as facts, while the statement runs:
//
// - the connection's count of every row changed (sqlite3_total_changes),
//   which counts the rows changed by triggers and foreign-key actions in
//   any table. When it moved by no more than the statement's own count,
//   nothing else changed, and that is all a common write costs.
// - the connection's per-row change notification (sqlite3_update_hook),
//   which names the table and row id of every row inserted, updated or
//   deleted, also by a trigger or a foreign-key action. It says nothing of
//   a WITHOUT ROWID table, and nothing of a row removed by REPLACE conflict
//   resolution (the program's own statements are OR ABORT, which rules
//   REPLACE out inside their triggers too; a DELETE's trigger may still
//   replace, and its insert or update is then counted and named).
//
// When the counter says more rows changed and the notification named the
// watched table for more rows than the statement's own, rows of it changed;
// when the notification named none of the table's rows (a WITHOUT ROWID
// table, or a library without it) the watch cannot tell which table the
// other rows belong to and answers that the table may have changed.
// Valid for one statement at a time on its connection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pe {

class TZConnection;

class RowChangeWatch {
public:
    enum class Change { Inserted, Updated, Deleted };
    struct RowChange {
        Change change;
        std::int64_t rowId;
        bool operator==(const RowChange&) const = default;
    };

    // Starts watching the table (names compared without regard to case; an
    // empty database name matches every database).
    RowChangeWatch(TZConnection& connection, std::string database, std::string table);
    ~RowChangeWatch();  // stops watching; never throws
    RowChangeWatch(const RowChangeWatch&) = delete;
    RowChangeWatch& operator=(const RowChangeWatch&) = delete;

    // After the statement ran: whether rows of the table other than the
    // statement's own (ownRows of them) may have changed. False only when
    // the engine said so.
    bool OtherRowsChanged(long long ownRows) const noexcept;
    // The rows of the table the notification named, in order.
    const std::vector<RowChange>& TableChanges() const noexcept { return changes_; }
    // Rows changed in every table since the watch began; -1 when the
    // library cannot count them.
    long long RowsCounted() const noexcept;

private:
    friend struct RowChangeWatchHook;
    // One row the engine told of.
    void Note(int operation, const char* database, const char* table, std::int64_t rowId) noexcept;

    TZConnection& connection_;
    std::string database_;
    std::string table_;
    bool notified_ = false;  // the notification is installed
    bool counted_ = false;   // the counter is read
    bool lost_ = false;      // a row told could not be kept
    long long countBefore_ = 0;
    std::vector<RowChange> changes_;
};

}  // namespace pe
