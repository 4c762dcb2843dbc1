#include "ui/grid/model/GridEventTracker.h"

#include <algorithm>

namespace pe {

void GridEventTracker::RowsShifted(int at, int delta)
{
    told_.rows += delta;
    int& row = told_.cursor.row;
    if (row < at)
        return;
    if (delta < 0 && row < at - delta)
        row = -1;  // the cursor's row went away
    else
        row += delta;
}

void GridEventTracker::Track(const GridSnapshot& now, const GridIntent& intent,
                             const std::function<void(const GridEvent&)>& emit)
{
    using K = GridEventKind;
    GridSnapshot& was = told_;

    // Opened or closed: every row is replaced.
    if (now.active != was.active) {
        if (was.rows > 0)
            emit(RowsEvent(K::RowsRemoved, 0, was.rows, true));
        was = GridSnapshot();
        was.cursor.column = now.cursor.column;
        was.active = now.active;
    }

    // The pending new row went: posted, it stays where it is, now stored;
    // dropped, it goes. Rows read from the file on the way come last.
    if (was.insertRow >= 0 && now.insertRow != was.insertRow) {
        const int at = was.insertRow;
        const int storedBefore = was.rows - 1;
        const int storedNow = now.rows - (now.insertRow >= 0 ? 1 : 0);
        was.insertRow = -1;
        if (storedNow > storedBefore) {
            emit(RowsEvent(K::RowWritten, at));
        } else {
            emit(RowsEvent(K::RowsRemoved, at, 1));
            RowsShifted(at, -1);
            emit(RowsEvent(K::ChangeCancelled, at));
        }
        was.modified = false;
    }
    // The row being edited went back to browsing: written, or dropped.
    if (was.editing && !now.editing) {
        if (intent.deleting < 0)
            emit(RowsEvent(was.modified && !intent.cancelling ? K::RowWritten : K::ChangeCancelled,
                           was.cursor.row));
        was.editing = false;
        was.modified = false;
    }
    // A pending new row came: rows read from the file on the way (Append
    // reads them all) come before it when it is added at the end.
    if (now.insertRow >= 0 && now.insertRow != was.insertRow) {
        const int read = now.rows - 1 - was.rows;
        if (read > 0 && now.insertRow >= was.rows) {
            emit(RowsEvent(K::RowsInserted, was.rows, read, true));
            RowsShifted(was.rows, read);
        }
        emit(RowsEvent(K::RowsInserted, now.insertRow, 1));
        RowsShifted(now.insertRow, 1);
        was.insertRow = now.insertRow;
    }
    // Rows deleted, or read from the file.
    if (now.rows < was.rows) {
        const bool deleted = intent.deleting >= 0;
        const int at = deleted ? intent.deleting : std::clamp(was.cursor.row, 0, now.rows);
        emit(RowsEvent(K::RowsRemoved, at, was.rows - now.rows, !deleted));
        RowsShifted(at, now.rows - was.rows);
    } else if (now.rows > was.rows) {
        const int at = was.rows;
        emit(RowsEvent(K::RowsInserted, at, now.rows - was.rows, true));
        RowsShifted(at, now.rows - was.rows);
    }

    if (now.cursor != was.cursor) {
        GridEvent moved;
        moved.kind = K::CursorMoved;
        moved.from = was.cursor;
        moved.to = now.cursor;
        emit(moved);
    }
    if (now.state != was.state) {
        GridEvent changed = RowsEvent(K::RowStateChanged, now.cursor.row);
        changed.state = now.state;
        emit(changed);
    }
    was = now;
}

}  // namespace pe
