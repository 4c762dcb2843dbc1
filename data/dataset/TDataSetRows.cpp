// The dataset's rows in memory, its record window and its cursor: reading
// rows on demand (and telling the links of them), the window of record
// buffers around the current row, and the moves of the cursor.
#include "data/dataset/TDataSet.h"

#include "data/base/Exceptions.h"
#include "data/dataset/TDataSource.h"

#include <algorithm>
#include <climits>
#include <exception>

namespace pe {

// ---- Rows and the record window ----

int TDataSet::VisibleCount() const noexcept
{
    if (!Active())
        return 0;
    // A pending new row counts although the store does not hold it: with 5 stored rows, insert
    // state shows 6.
    return store_.Size() + (state_ == TDataSetState::dsInsert ? 1 : 0);
}

// Maps a visible row to its place in the store, or -1 for the pending new row. With insertAt_ 2,
// rows 0 and 1 map to themselves, row 2 gives -1 and row 3 gives 1 less, 2.
int TDataSet::StoreIndex(int row) const noexcept
{
    if (state_ == TDataSetState::dsInsert) {
        if (row == insertAt_)
            return -1;
        if (row > insertAt_)
            return row - 1;
    }
    return row;
}

// Rows read are told when the reading ends, also when it fails part way.
struct TDataSet::ReadNotice {
    TDataSet& dataSet;
    // Initialised from dataSet, so it must stay declared after it.
    const int storedBefore = dataSet.store_.Size();
    ~ReadNotice() { dataSet.TellRowsRead(storedBefore); }
};

// Reads one row at a time until the given row exists; false means the source ended first. Rows
// read on the way stay in the store and are told either way.
bool TDataSet::EnsureVisible(int row)
{
    ReadNotice notice{*this};
    while (VisibleCount() <= row) {
        if (!FetchRow())
            return false;
    }
    return true;
}

void TDataSet::FetchAll()
{
    ReadNotice notice{*this};
    while (FetchRow()) {
    }
}

// Runs from a destructor, perhaps while an exception unwinds, hence noexcept. With 10 rows stored
// before, 13 now and a new row pending, the links hear of 3 rows at 11.
void TDataSet::TellRowsRead(int storedBefore) noexcept
{
    const int read = store_.Size() - storedBefore;
    // Rows go to the end of the store, below a pending new row.
    if (read > 0 && openTold_)
        links_.RowsChanged(TRowsChange::rcRead, storedBefore + (insertAt_ >= 0 ? 1 : 0), read);
}

void TDataSet::RefreshWindow()
{
    const int count = BufferCount();
    // The window scrolls no further than it must: with 10 buffers from row 0, current row 12 moves
    // the first row to 3.
    if (current_ < 0) {
        windowFirst_ = 0;
    } else if (current_ < windowFirst_) {
        windowFirst_ = current_;
    } else if (current_ >= windowFirst_ + count) {
        windowFirst_ = current_ - count + 1;
    }
    // A failed read is held back until the window has been rebuilt from the rows that did arrive,
    // then thrown on.
    std::exception_ptr error;
    try {
        EnsureVisible(windowFirst_ + count - 1);
    } catch (...) {
        error = std::current_exception();
    }
    const int visible = VisibleCount();
    // Near the end the window is pulled back to stay full: first row 8 with 5 buffers and 10 rows
    // becomes 5. After a failed read the visible count is not known to be the end, so the window
    // stays put.
    if (!error && windowFirst_ + count > visible)
        windowFirst_ = std::max(0, std::min(windowFirst_, visible - count));
    if (current_ >= 0 && current_ < windowFirst_)
        windowFirst_ = current_;

    window_.assign(static_cast<std::size_t>(count), RowRef());
    for (int i = 0; i < count && windowFirst_ + i < visible; ++i) {
        const int index = StoreIndex(windowFirst_ + i);
        if (index < 0)
            continue;  // the pending new row lives in the edit buffer
        window_[static_cast<std::size_t>(i)] = store_.Row(index);
        // Done once, on the first stored row put into the window. The flag is set after the check,
        // so a check that throws is made again next time.
        if (!windowChecked_) {
            CheckRecordWindowRow();
            windowChecked_ = true;
        }
    }
    if (error)
        std::rethrow_exception(error);
}

void TDataSet::MoveCursor(int row)
{
    const int old = current_;
    current_ = row;
    // The window is rebuilt before the links hear of the move, so they find the new row's buffers
    // in place.
    RefreshWindow();
    if (old != current_)
        links_.DataSetScrolled(current_ - old);
}

int TDataSet::BufferCount() const noexcept
{
    return links_.BufferCount();
}

void TDataSet::LinkBufferCountChanged()
{
    if (Active())
        RefreshWindow();
}

int TDataSet::RowsInMemory() const noexcept
{
    return VisibleCount();
}

bool TDataSet::AllRowsRead() const noexcept
{
    return !Active() || InternalAllRowsRead();
}

int TDataSet::RecordCount()
{
    if (!Active())
        return 0;
    FetchAll();
    return VisibleCount();
}

// ---- Cursor ----

void TDataSet::First()
{
    CheckActive();
    CheckBrowseMode();
    if (VisibleCount() > 0)
        MoveCursor(0);
    // Set after the move and also when rows exist: the flag records how the cursor got here, not
    // just that it stands on row 0.
    bof_ = true;
    eof_ = VisibleCount() == 0;
}

void TDataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    // The last row is known only once the source has been read to its end.
    FetchAll();
    const int visible = VisibleCount();
    if (visible > 0)
        MoveCursor(visible - 1);
    eof_ = true;
    bof_ = visible == 0;
}

void TDataSet::Next()
{
    CheckActive();
    CheckBrowseMode();
    // Arriving on the last row leaves eof_ false; only a step beyond it sets the flag. With 3 rows
    // and the cursor on 2, row 3 cannot be read, so the cursor stays and eof_ becomes true.
    if (current_ >= 0 && EnsureVisible(current_ + 1)) {
        MoveCursor(current_ + 1);
        eof_ = false;
    } else {
        eof_ = true;
    }
    bof_ = false;
}

void TDataSet::Prior()
{
    CheckActive();
    CheckBrowseMode();
    if (current_ > 0) {
        MoveCursor(current_ - 1);
        bof_ = false;
    } else {
        bof_ = true;
    }
    eof_ = false;
}

int TDataSet::MoveBy(int distance)
{
    CheckActive();
    CheckBrowseMode();
    if (distance == 0 || current_ < 0)
        return 0;
    // Summed in 64 bits, since current_ plus a large distance may not fit an int.
    long long target = static_cast<long long>(current_) + distance;
    if (distance > 0) {
        const int wanted = static_cast<int>(std::min<long long>(target, INT_MAX - 1));
        EnsureVisible(wanted);
        const int last = VisibleCount() - 1;
        // From row 7 of 10, a distance of 5 aims at 12: eof_ is set, the target is cut to 9 and 2
        // is returned. Landing exactly on row 9 leaves eof_ false.
        eof_ = target > last;
        bof_ = false;
        target = std::min<long long>(target, last);
    } else {
        bof_ = target < 0;
        eof_ = false;
        target = std::max<long long>(target, 0);
    }
    const int moved = static_cast<int>(target) - current_;
    if (moved != 0)
        MoveCursor(static_cast<int>(target));
    return moved;
}

int TDataSet::RecNo() const noexcept
{
    return Active() ? current_ + 1 : 0;
}

void TDataSet::SetRecNo(int recNo)
{
    CheckActive();
    CheckBrowseMode();
    EnsureVisible(std::max(recNo, 1) - 1);
    const int visible = VisibleCount();
    if (visible == 0)
        return;
    // Numbers out of range go to the nearest row: 50 with 20 rows gives row 19, 0 gives row 0.
    MoveCursor(std::clamp(recNo - 1, 0, visible - 1));
    bof_ = eof_ = false;
}

int TDataSet::CurrentRow() const noexcept
{
    return Active() ? current_ : -1;
}

bool TDataSet::Bof() const noexcept
{
    return !Active() || bof_;
}

bool TDataSet::Eof() const noexcept
{
    return !Active() || eof_;
}

bool TDataSet::IsEmpty() const noexcept
{
    return VisibleCount() == 0;
}

TDataSet::Bookmark TDataSet::GetBookmark() const
{
    if (!Active() || current_ < 0)
        return 0;
    const int index = StoreIndex(current_);
    // 0 means no bookmark; a pending new row gets it too, having no stored row number yet.
    return index < 0 ? 0 : store_.Row(index).RowNo();
}

void TDataSet::GotoBookmark(Bookmark bookmark)
{
    CheckActive();
    CheckBrowseMode();
    // The range is tested before the cast, or 4294967301 would be cut to 5 and find another row.
    // The store index then serves as a visible row, which holds only while no new row is pending.
    const int index =
        bookmark > 0 && bookmark <= UINT32_MAX ? store_.Find(static_cast<std::uint32_t>(bookmark)) : -1;
    if (index < 0)
        throw EDatabaseError::ForComponent(Name(), "Record not found");
    MoveCursor(index);
    bof_ = eof_ = false;
}

}  // namespace pe
