/*
 * Runs a dataset from opening through browsing and editing to closing, and keeps the row store,
 * the cursor, the record window and one pending row in step. Edit, Insert and Append start the
 * pending row, SetFieldCell changes it, and Post writes it out. Post and Delete call the virtual
 * write method before they touch the store, so a write that throws leaves the store without the
 * change. Links hear which rows changed first, and DataSetChanged once the window is refreshed. A
 * write that altered other rows leads to FollowFile, which merges a fresh reading into the store.
 */
#include "data/dataset/TDataSet.h"

#include "data/base/Exceptions.h"
#include "data/base/SameText.h"
#include "data/dataset/TDataSource.h"
#include "data/dataset/TField.h"

#include <algorithm>
#include <cassert>
#include <exception>

namespace pe {

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}

TDataSet::~TDataSet()
{
    // A concrete dataset closes itself in its own destructor; this only
    // covers the in-memory base.
    CloseNow();
    // TField::SetDataSet does the field registration and so changes fields_; walking a copy keeps
    // the loop valid. Exceptions are swallowed because a destructor must not let them out.
    for (TField* field : std::vector<TField*>(fields_)) {
        try {
            field->SetDataSet(nullptr);
        } catch (...) {
        }
    }
    for (TDataSource* source : std::vector<TDataSource*>(links_.Sources())) {
        try {
            source->SetDataSet(nullptr);
        } catch (...) {
        }
    }
}

void TDataSet::Loaded()
{
    TComponent::Loaded();
    // The wish is cleared before opening, so an Open that throws is not repeated by a later call.
    if (streamedActive_) {
        streamedActive_ = false;
        Open();
    }
}

// Browse is the hub: an inactive dataset can go only to browse, and edit and insert lead back to
// browse or to inactive, so going from dsEdit to dsInsert throws. Asking for the present state
// returns before the check.
void TDataSet::SetState(TDataSetState next)
{
    using S = TDataSetState;
    if (next == state_)
        return;
    bool allowed = false;
    switch (state_) {
    case S::dsInactive:
        allowed = next == S::dsBrowse;
        break;
    case S::dsBrowse:
        allowed = true;
        break;
    case S::dsEdit:
    case S::dsInsert:
        allowed = next == S::dsBrowse || next == S::dsInactive;
        break;
    }
    if (!allowed)
        throw EDatabaseError::ForComponent(Name(), "Invalid dataset state change");
    state_ = next;
}

void TDataSet::CheckActive() const
{
    if (!Active())
        throw EDatabaseError::ForComponent(Name(), "Operation cannot be performed on an inactive dataset");
}

void TDataSet::CheckCanModify() const
{
    if (!CanModify())
        throw EDatabaseError::ForComponent(Name(), "Cannot modify a read-only dataset");
}

void TDataSet::SetActive(bool active)
{
    if (IsLoading()) {
        streamedActive_ = active;
        return;
    }
    if (active == Active())
        return;
    if (active) {
        OpenNow();
    } else {
        // CloseNow sends no event itself, so the destructor and a failed open close without one;
        // here the links are told once the state is inactive.
        CloseNow();
        links_.ActiveChanged();
    }
}

void TDataSet::OpenNow()
{
    current_ = -1;
    windowFirst_ = 0;
    window_.clear();
    windowChecked_ = false;
    insertAt_ = -1;
    modified_ = false;
    try {
        InternalOpen();
        SetState(TDataSetState::dsBrowse);
        // Without a first row the cursor stays at -1, the mark of an empty dataset.
        if (EnsureVisible(0))
            current_ = 0;
        RefreshWindow();
    } catch (...) {
        // Still inactive means InternalOpen itself threw. CloseNow would return at once in that
        // state, so its cleanup is done here, and InternalClose has to cope with a half-finished
        // InternalOpen.
        if (state_ == TDataSetState::dsInactive) {
            InternalClose();
            store_.Clear();
        } else {
            CloseNow();
        }
        throw;
    }
    // The cursor starts on the first row, so bof_ is set even when there are rows; without rows
    // eof_ is set too.
    bof_ = true;
    eof_ = VisibleCount() == 0;
    openTold_ = true;  // rows read from here on are told
    links_.ActiveChanged();
    links_.DataSetChanged();
}

// Returns at once when already closed, so it may be called twice. InternalClose runs while the
// state still counts as open; the state changes last.
void TDataSet::CloseNow() noexcept
{
    if (state_ == TDataSetState::dsInactive)
        return;
    EndEdit();
    openTold_ = false;
    window_.clear();
    InternalClose();
    store_.Clear();
    current_ = -1;
    windowFirst_ = 0;
    bof_ = eof_ = true;
    SetState(TDataSetState::dsInactive);  // every state may close: never throws here
}

void TDataSet::InternalOpen() {}

void TDataSet::InternalClose() noexcept {}

bool TDataSet::FetchRow()
{
    return false;
}

// True makes Post copy the pending row into the store, which is all that saving means for rows
// held in memory.
bool TDataSet::WriteUpdate(const PendingRow&)
{
    return true;
}

void TDataSet::WriteInsert(PendingRow&) {}

void TDataSet::WriteDelete(const PendingRow&) {}

TField* TDataSet::FindField(const std::string& fieldName) const
{
    // When two fields share a name, the earlier one in field order is found.
    for (TField* field : fields_) {
        if (SameTextIgnoringCase(field->FieldName(), fieldName))
            return field;
    }
    return nullptr;
}

TField* TDataSet::FieldByName(const std::string& fieldName) const
{
    TField* field = FindField(fieldName);
    if (!field)
        throw EDatabaseError::FieldNotFound(Name(), fieldName);
    return field;
}

// ---- Changing rows ----

bool TDataSet::CanModify() const noexcept
{
    return Active();
}

// An edit starts from a copy of the stored row under the cursor and ignores insertAt. An insert
// moves the cursor to a visible row the store does not hold yet: with 5 stored rows and insertAt
// 2, the visible rows are 0 to 5 and row 2 is the pending one.
void TDataSet::BeginEdit(TDataSetState state, int insertAt)
{
    modified_ = false;
    if (state == TDataSetState::dsEdit) {
        pending_ = PendingRow::ForUpdate(store_.Layout(), store_.Row(current_));
    } else {
        pending_ = PendingRow::ForInsert(store_.Layout());
        insertAt_ = insertAt;
        current_ = insertAt;
    }
    SetState(state);
    // The new row is told before the rows the refresh may read below it,
    // which are told where they stand with it.
    if (state == TDataSetState::dsInsert)
        links_.RowsChanged(TRowsChange::rcInserted, insertAt, 1);
    RefreshWindow();
    if (state == TDataSetState::dsInsert)
        links_.DataSetChanged();
    links_.EditingChanged();
}

void TDataSet::EndEdit() noexcept
{
    pending_ = PendingRow();
    insertAt_ = -1;
    modified_ = false;
}

void TDataSet::Edit()
{
    CheckActive();
    if (Editing())
        return;
    CheckCanModify();
    CheckBrowseMode();
    // Comes after CheckBrowseMode because FollowFile uses current_ as a store index, which is
    // right only in browse state.
    CatchUpWithFile();
    // With no stored row to copy, editing turns into adding a new row.
    if (IsEmpty()) {
        Append();
        return;
    }
    BeginEdit(TDataSetState::dsEdit, -1);
}

void TDataSet::Insert()
{
    CheckActive();
    CheckCanModify();
    CheckBrowseMode();
    CatchUpWithFile();
    // The new row takes the cursor's place and pushes the current row down by one; in an empty
    // dataset current_ is -1 and the new row gets 0.
    BeginEdit(TDataSetState::dsInsert, std::max(current_, 0));
    bof_ = eof_ = false;
}

void TDataSet::Append()
{
    CheckActive();
    CheckCanModify();
    CheckBrowseMode();
    CatchUpWithFile();
    // The store's size is the end of the data only once every row has been read.
    FetchAll();
    BeginEdit(TDataSetState::dsInsert, store_.Size());
    bof_ = false;
    eof_ = true;
}

// An exception before EndEdit leaves the state and the pending row in place, so the values can be
// corrected and posted again, or cancelled.
void TDataSet::Post()
{
    CheckActive();
    if (!Editing())
        return;
    links_.UpdateData();
    // A statement that is still reading keeps the engine's implicit
    // transaction open, which would hold back the commit of the write, and
    // could return a row written here a second time: read to the end first.
    FetchAll();
    if (state_ == TDataSetState::dsEdit) {
        // The replaced row keeps its row number, while a new row below gets the next one. False
        // means nothing differed, and the stored row stays.
        if (WriteUpdate(pending_))
            store_.Replace(current_, pending_.Result(pending_.Original().RowNo()));
    } else {
        // The write comes before the store because it may fill in the values as stored, such as
        // the engine's key, which Result then carries over.
        WriteInsert(pending_);
        store_.InsertAt(insertAt_, pending_.Result(store_.NextRowNo()));
        current_ = insertAt_;
    }
    EndEdit();
    SetState(TDataSetState::dsBrowse);
    links_.RowsChanged(TRowsChange::rcPosted, current_, 0);
    std::exception_ptr error = ShowWritten();
    links_.DataSetChanged();
    links_.EditingChanged();
    // Raised last: the row is already written and the state is browse, so this error does not mean
    // that the post failed.
    if (error)
        std::rethrow_exception(error);
}

void TDataSet::Cancel()
{
    CheckActive();
    if (!Editing())
        return;
    // Both values are taken now because EndEdit resets insertAt_.
    const bool newRow = state_ == TDataSetState::dsInsert;
    const int at = newRow ? insertAt_ : current_;
    if (newRow) {
        // The cursor keeps its number, which now belongs to the row that followed. With 5 stored
        // rows, cancelling a new row at 2 gives 2, cancelling an appended one at 5 gives 4; an
        // empty store gives -1.
        current_ = store_.Size() == 0 ? -1 : std::min(at, store_.Size() - 1);
        eof_ = bof_ = current_ < 0;
    }
    EndEdit();
    SetState(TDataSetState::dsBrowse);
    // The new row's removal is told before the rows the refresh may read,
    // which are told where they stand without it.
    links_.RowsChanged(TRowsChange::rcCancelled, at, newRow ? 1 : 0);
    RefreshWindow();
    links_.DataSetChanged();
    links_.EditingChanged();
}

void TDataSet::Delete()
{
    CheckActive();
    // A new row not yet posted is in neither the store nor the source, so dropping it is enough.
    if (state_ == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (IsEmpty())
        throw EDatabaseError::ForComponent(Name(), "The dataset is empty");
    CheckCanModify();
    // An edit already caught up when it began, and FollowFile expects browse state.
    if (state_ == TDataSetState::dsBrowse)
        CatchUpWithFile();
    // Reading to the end comes before the write for the same reason as in Post.
    FetchAll();
    const int index = current_;
    // The key comes from the row as stored, never from values being edited.
    WriteDelete(PendingRow::ForDelete(store_.Layout(), store_.Row(index)));
    const bool wasEditing = state_ == TDataSetState::dsEdit;
    EndEdit();
    SetState(TDataSetState::dsBrowse);
    store_.Erase(index);
    // Of 5 rows, deleting index 2 leaves the cursor at 2 on the row that followed; deleting index
    // 4 moves it to 3.
    current_ = store_.Size() == 0 ? -1 : std::min(index, store_.Size() - 1);
    if (current_ < 0)
        bof_ = eof_ = true;
    links_.RowsChanged(TRowsChange::rcDeleted, index, 1);
    std::exception_ptr error = ShowWritten();
    links_.DataSetChanged();
    if (wasEditing)
        links_.EditingChanged();
    if (error)
        std::rethrow_exception(error);
}

std::exception_ptr TDataSet::ShowWritten() noexcept
{
    // The window is refreshed even when following the file failed, since the write has changed the
    // store in any case.
    std::exception_ptr error = FollowFileIfChanged();
    try {
        RefreshWindow();
    } catch (...) {
        if (!error)
            error = std::current_exception();
    }
    return error;
}

std::exception_ptr TDataSet::FollowFileIfChanged() noexcept
{
    if (!WriteChangedOtherRows())
        return nullptr;
    try {
        FollowFile();
    } catch (...) {
        // The write stands; the rows could not be read again.
        behindFile_ = true;
        return std::current_exception();
    }
    return nullptr;
}

// For rows held in memory the store is its own source, so this returns what is already there.
void TDataSet::ReadRowsAgain(std::vector<RowRef>& rows)
{
    rows.assign(store_.Size(), RowRef());
    for (int i = 0; i < store_.Size(); ++i)
        rows[static_cast<std::size_t>(i)] = store_.Row(i);
}

namespace {

// Types are compared as well as values, so cells of different types make the rows differ whatever
// ValuesDiffer says of them.
bool SameStoredRow(const RowLayout& layout, const RowRef& a, const RowRef& b) noexcept
{
    for (int c = 0; c < layout.ColumnCount(); ++c) {
        const CellView x = a.Stored(layout, c);
        const CellView y = b.Stored(layout, c);
        if (x.type != y.type || ValuesDiffer(x, y))
            return false;
    }
    return true;
}

}  // namespace

bool TDataSet::SameRow(const RowRef& a, const RowRef& b)
{
    return SameStoredRow(store_.Layout(), a, b);
}

// The rows kept at the top and at the bottom are those equal in every value
// to the file's; the rows between are replaced, and what is left over is
// removed or inserted. The rows between may hold rows that did not change:
// they are told as changed, which shows them as they are.
void TDataSet::FollowFile()
{
    std::vector<RowRef> fresh;
    // Reading comes before this method changes anything, so an error here leaves store, window and
    // cursor as they were.
    ReadRowsAgain(fresh);
    // Browse state: a visible row is its store index.
    const RowRef anchor = current_ >= 0 ? store_.Row(current_) : RowRef();
    const RowLayout& layout = store_.Layout();
    const int oldCount = store_.Size();
    const int newCount = static_cast<int>(fresh.size());
    // Example: stored A B C D E against A X D E in the file gives top 1 and bottom 2. That leaves
    // 2 old rows and 1 new row between, so X replaces B at index 1 and C is removed at index 2.
    int top = 0;
    while (top < oldCount && top < newCount &&
           SameStoredRow(layout, store_.Row(top), fresh[static_cast<std::size_t>(top)]))
        ++top;
    int bottom = 0;
    // Subtracting top keeps a row from being counted at both ends: stored A A against A gives top
    // 1 and bottom 0, so one row is removed.
    while (bottom < oldCount - top && bottom < newCount - top &&
           SameStoredRow(layout, store_.Row(oldCount - 1 - bottom),
                         fresh[static_cast<std::size_t>(newCount - 1 - bottom)]))
        ++bottom;
    const int oldBetween = oldCount - top - bottom;
    const int newBetween = newCount - top - bottom;
    const int replaced = std::min(oldBetween, newBetween);

    // The window stays empty until the caller runs RefreshWindow, so a link told of the changes
    // below must not read the current row's cells yet.
    window_.clear();
    for (int i = 0; i < replaced; ++i)
        store_.Replace(top + i, fresh[static_cast<std::size_t>(top + i)]);
    if (replaced > 0)
        links_.RowsChanged(TRowsChange::rcFileChanged, top, replaced);
    const int at = top + replaced;
    if (oldBetween > newBetween) {
        // The index stays the same because each removal moves the next row up into it.
        for (int i = 0; i < oldBetween - newBetween; ++i)
            store_.Erase(at);
        links_.RowsChanged(TRowsChange::rcFileRemoved, at, oldBetween - newBetween);
    } else if (newBetween > oldBetween) {
        for (int i = 0; i < newBetween - oldBetween; ++i)
            store_.InsertAt(at + i, fresh[static_cast<std::size_t>(at + i)]);
        links_.RowsChanged(TRowsChange::rcFileInserted, at, newBetween - oldBetween);
    }

    // The row may have moved, so the whole store is searched with SameRow, which a concrete
    // dataset can base on the key; the first match wins.
    int row = -1;
    if (anchor) {
        for (int i = 0; i < store_.Size() && row < 0; ++i)
            if (SameRow(store_.Row(i), anchor))
                row = i;
    }
    // When the row is gone, the cursor keeps its old number within the rows left: 7 with 5 rows
    // becomes 4.
    if (row < 0 && store_.Size() > 0)
        row = std::clamp(current_, 0, store_.Size() - 1);
    current_ = row;
    if (current_ < 0)
        bof_ = eof_ = true;
}

void TDataSet::CatchUpWithFile()
{
    if (!behindFile_)
        return;
    // Taken before FollowFile, which replaces rows and moves the cursor.
    const RowRef anchor = current_ >= 0 ? store_.Row(current_) : RowRef();
    FollowFile();
    // An error from FollowFile skips this line, so the next change tries the reading again.
    behindFile_ = false;
    // The row as it was shown, every value: a new row that took its key is
    // another row.
    const bool sameRow =
        !anchor || (current_ >= 0 && SameStoredRow(store_.Layout(), store_.Row(current_), anchor));
    // Refresh and event come before the throw, so the links show the new rows even when the change
    // is refused.
    RefreshWindow();
    links_.DataSetChanged();
    if (!sameRow)
        throw EDatabaseError::ForComponent(
            Name(), "The row is no longer in the file as shown; the rows shown were read again");
}

// UpdateData comes first because a value handed over by a control sets modified_, which decides
// between Post and Cancel. A new row that nobody filled in is therefore dropped, not written.
void TDataSet::CheckBrowseMode()
{
    CheckActive();
    links_.UpdateData();
    if (Editing()) {
        if (modified_)
            Post();
        else
            Cancel();
    }
}

void TDataSet::UpdateRecord()
{
    CheckActive();
    links_.UpdateData();
}

// ---- Values ----

ColumnKind TDataSet::KindOfColumn(int column) const noexcept
{
    assert(column >= 0 && column < ColumnCount());
    return store_.Layout().Kind(column);
}

CellView TDataSet::CurrentCell(int column) const noexcept
{
    if (!Active() || current_ < 0)
        return CellView();
    // A field of an open dataset is bound to one of its columns.
    assert(column >= 0 && column < ColumnCount());
    if (Editing())
        return pending_.Value(column);
    // The record window holds the current row whenever there is one.
    const int buffer = current_ - windowFirst_;
    // Row 23 in a window that starts at 20 is buffer 3.
    assert(buffer >= 0 && buffer < static_cast<int>(window_.size()));
    return window_[static_cast<std::size_t>(buffer)].Cell(store_.Layout(), column);
}

CellView TDataSet::CellOfRow(int row, int column) const noexcept
{
    if (!Active() || row < 0 || row >= VisibleCount())
        return CellView();
    assert(column >= 0 && column < ColumnCount());
    // The row being changed is read from the pending row: for an edit the store still has the old
    // values, and a new row has no store index.
    if ((state_ == TDataSetState::dsEdit && row == current_) ||
        (state_ == TDataSetState::dsInsert && row == insertAt_))
        return CurrentCell(column);
    // Below a pending new row the two numberings differ by one: with insertAt_ 2, visible row 4 is
    // store row 3.
    return store_.Row(StoreIndex(row)).Cell(store_.Layout(), column);
}

void TDataSet::SetFieldCell(TField* field, const OwnedCell& value)
{
    CheckActive();
    if (!Editing())
        throw EDatabaseError::ForComponent(Name(), "Dataset not in edit or insert mode");
    if (field->ReadOnly())
        throw EDatabaseError::ForComponent(field->Name(),
                                           "Field \"" + field->FieldName() + "\" cannot be modified");
    const int column = field->ColumnIndex();
    // A field without a column in the open result is refused here, since KindOfColumn only asserts
    // its range.
    if (column < 0 || column >= ColumnCount())
        throw EDatabaseError::FieldNotFound(Name(), field->FieldName());
    pending_.Set(column, ConvertToForm(value.View(), KindOfColumn(column)));
    // Set even when the new value equals the old one, so CheckBrowseMode then posts, and
    // WriteUpdate finds out whether anything differed.
    modified_ = true;
    links_.RecordChanged(field);
}

// ---- Fields and data sources ----

void TDataSet::AddField(TField* field)
{
    if (std::find(fields_.begin(), fields_.end(), field) == fields_.end())
        fields_.push_back(field);
}

void TDataSet::RemoveField(TField* field) noexcept
{
    fields_.erase(std::remove(fields_.begin(), fields_.end(), field), fields_.end());
}

// The index counts places after the field has been taken out: in A B C, moving A to 2 gives B C A.
// An index past the end means last, and a field not in the list is ignored.
void TDataSet::MoveField(TField* field, int index)
{
    auto it = std::find(fields_.begin(), fields_.end(), field);
    if (it == fields_.end())
        return;
    fields_.erase(it);
    index = std::clamp(index, 0, static_cast<int>(fields_.size()));
    fields_.insert(fields_.begin() + index, field);
}

void TDataSet::AttachDataSource(TDataSource* source)
{
    links_.Attach(source);
    // The new source may bring links that need more record buffers than the window has.
    LinkBufferCountChanged();
}

void TDataSet::DetachDataSource(TDataSource* source) noexcept
{
    links_.Detach(source);
}

// Drops the component from the sources or fields by comparing pointers. Each loop stops right
// after a removal, because the removal changes the list being walked.
void TDataSet::Notification(TComponent* component) noexcept
{
    TComponent::Notification(component);
    for (TDataSource* source : links_.Sources()) {
        if (source == component) {
            DetachDataSource(source);
            break;
        }
    }
    for (TField* field : fields_) {
        if (field == component) {
            RemoveField(field);
            break;
        }
    }
}

}  // namespace pe
