// The dataset: states, cursor, record window and the operations that change
// rows. Free of any toolkit; controls reach it through TDataSource/TDataLink.
// The rows in memory, the record window and the cursor are defined in
// TDataSetRows.cpp; the links hear the dataset through DataSetLinks.
#pragma once

#include "data/base/TComponent.h"
#include "data/dataset/DataSetLinks.h"
#include "data/engine/ConnectionClient.h"
#include "data/rows/PendingRow.h"
#include "data/rows/RowStore.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace pe {

class TField;
class TDataSource;
class TDataLink;
enum class TRowsChange;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TDataSet : public TComponent, public ConnectionClient {
public:
    explicit TDataSet(TComponent* owner);
    ~TDataSet() override;
    const char* ClassName() const noexcept override { return "TDataSet"; }

    // Opening and closing. Close drops a pending edit or new row unwritten.
    bool Active() const noexcept { return state_ != TDataSetState::dsInactive; }
    void SetActive(bool active);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    // The connection below the dataset closes: the dataset closes first.
    void CloseForConnection() override { Close(); }
    TDataSetState State() const noexcept { return state_; }
    // Whether a row is being changed: an edited row or a new one.
    bool Editing() const noexcept
    {
        return state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert;
    }
    // While loading, a stored Active only records the wish; the dataset
    // opens in its end-of-loading call.
    void Loaded() override;

    // Fields, in field order.
    const std::vector<TField*>& Fields() const noexcept { return fields_; }
    TField* FindField(const std::string& fieldName) const;    // ignores case
    TField* FieldByName(const std::string& fieldName) const;  // EDatabaseError when missing

    // Cursor. Every move runs CheckBrowseMode first; a move that would leave
    // the rows does nothing. Visible rows are numbered from 0; RecNo from 1.
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);    // returns the distance moved
    int RecNo() const noexcept;  // 0 when there is no current row
    void SetRecNo(int recNo);
    int CurrentRow() const noexcept;  // RecNo() - 1, -1 when empty
    bool Bof() const noexcept;
    bool Eof() const noexcept;
    bool IsEmpty() const noexcept;
    // Reads every remaining row, then counts the visible rows (a pending new
    // row included).
    int RecordCount();
    // Rows already in memory (no engine call), a pending new row included.
    int RowsInMemory() const noexcept;
    // Whether every row has been read from the engine.
    bool AllRowsRead() const noexcept;
    using Bookmark = std::int64_t;
    Bookmark GetBookmark() const;
    void GotoBookmark(Bookmark bookmark);

    // The record window: the visible row shown in its first buffer. The
    // current row always lies in [WindowFirst(), WindowFirst() + BufferCount()).
    int WindowFirst() const noexcept { return windowFirst_; }

    // Changing rows.
    virtual bool CanModify() const noexcept;
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode();
    // The attached controls hand over their pending values now (the
    // update-record event that Post and CheckBrowseMode start with).
    void UpdateRecord();
    bool Modified() const noexcept { return modified_; }

    // Attached data sources; the dataset tells their links of every change.
    void AttachDataSource(TDataSource* source);
    void DetachDataSource(TDataSource* source) noexcept;
    // Field registration (done by TField::SetDataSet).
    void AddField(TField* field);
    void RemoveField(TField* field) noexcept;
    // Moves a field to another place in the field order.
    void MoveField(TField* field, int index);
    // The number of record buffers the record window holds: the largest
    // need of the attached links, never fewer than 10.
    int BufferCount() const noexcept;
    void LinkBufferCountChanged();

    // Values, for the field objects. The current record is the edit buffer
    // in edit and insert state, else the current row; with no current record
    // (or a closed dataset) every value is NULL. column is one of the open
    // result's columns, as a bound field's is (asserted).
    CellView CurrentCell(int column) const noexcept;
    // The value of a visible row already in memory (the edit buffer for the
    // row being edited or inserted); NULL for any other row. Never throws.
    CellView CellOfRow(int row, int column) const noexcept;
    // The kind of one of the open result's columns (asserted).
    ColumnKind KindOfColumn(int column) const noexcept;
    int ColumnCount() const noexcept { return store_.Layout().ColumnCount(); }
    // Sets a value of the current record in edit or insert state; the value
    // is converted into the column's form. Tells the links of the change.
    void SetFieldCell(TField* field, const OwnedCell& value);

protected:
    // What a concrete dataset adds. The defaults describe a dataset that
    // holds its rows in memory only: nothing to read, nothing to write.
    //
    // Opens the source, sets up the row store (SetupStore) and binds the
    // fields to columns; may read the first row.
    virtual void InternalOpen();
    // Releases what InternalOpen acquired; never throws.
    virtual void InternalClose() noexcept;
    // Reads one more row into the store; false when every row has been read.
    virtual bool FetchRow();
    virtual bool InternalAllRowsRead() const noexcept { return true; }
    // Writes a posted edit; false when nothing differed. Throws on failure,
    // leaving the database unchanged.
    virtual bool WriteUpdate(const PendingRow& row);
    // Writes a posted new row; on success the row holds the values as
    // stored (defaults, the engine's key), on failure it is unchanged.
    virtual void WriteInsert(PendingRow& row);
    virtual void WriteDelete(const PendingRow& row);
    // Called when a row is copied from the store into the record window for
    // the first time since opening; throws when the fields cannot show it.
    virtual void CheckRecordWindowRow() {}
    // Whether the last write's table rules changed rows other than the one
    // written (the rows shown must follow the file); asked after a
    // successful post or delete.
    virtual bool WriteChangedOtherRows() const noexcept { return false; }
    // Reads every row of the source again, from the first, as new rows of
    // the store's layout (not yet in the store).
    virtual void ReadRowsAgain(std::vector<RowRef>& rows);
    // Whether two rows are the same row of the source (by its key); the
    // in-memory base compares every value.
    virtual bool SameRow(const RowRef& a, const RowRef& b);

    void SetupStore(RowLayout layout) { store_.Reset(std::move(layout)); }
    RowStore& Store() noexcept { return store_; }
    const RowStore& Store() const noexcept { return store_; }
    // Reads every remaining row.
    void FetchAll();

    void Notification(TComponent* component) noexcept override;

private:
    // The one place where the state changes; rejects any transition the
    // dataset does not know.
    void SetState(TDataSetState next);
    void CheckActive() const;
    void CheckCanModify() const;
    void CloseNow() noexcept;
    void OpenNow();
    int VisibleCount() const noexcept;
    // Maps a visible row to its store index; -1 for the pending new row.
    int StoreIndex(int row) const noexcept;
    bool EnsureVisible(int row);  // reads rows until row is in memory
    // Tells the links of the rows read since the store held storedBefore.
    struct ReadNotice;
    void TellRowsRead(int storedBefore) noexcept;
    void MoveCursor(int row);
    void RefreshWindow();
    // After a write whose rules changed other rows: reads the rows again,
    // replaces, removes and inserts rows of the store to match, telling the
    // links each change, and puts the cursor on the row it stood on (by
    // its key), or where that row was when the file no longer holds it.
    void FollowFile();
    // FollowFile when the last write changed other rows; its error, if any.
    // While the rows could not be read again, the dataset is behind the
    // file.
    std::exception_ptr FollowFileIfChanged() noexcept;
    // Before a change begins on rows the dataset may show behind the file:
    // reads them again (its error refuses the change, the rows kept), and
    // refuses the change when the row under the cursor is no longer in the
    // file, so no change reaches a row through a key another row has taken.
    void CatchUpWithFile();
    // After a post or delete: FollowFileIfChanged, then the record window
    // refreshed; the first error of the two, for the caller to raise once
    // the links have heard the outcome.
    std::exception_ptr ShowWritten() noexcept;
    void BeginEdit(TDataSetState state, int insertAt);
    void EndEdit() noexcept;

    TDataSetState state_ = TDataSetState::dsInactive;  // changed only by SetState
    bool modified_ = false;
    bool behindFile_ = false;  // a write changed other rows that could not be read again
    std::vector<TField*> fields_;
    DataSetLinks links_;  // the attached data sources, which hear every change
    RowStore store_;
    bool streamedActive_ = false;
    bool openTold_ = false;       // the links have heard that the dataset is open
    int current_ = -1;            // visible row of the cursor, -1 when there is none
    int windowFirst_ = 0;         // visible row in the first record buffer
    std::vector<RowRef> window_;  // the record buffers
    bool windowChecked_ = false;  // a row has passed CheckRecordWindowRow
    bool bof_ = true;
    bool eof_ = true;
    int insertAt_ = -1;   // visible row of the pending new row in insert state
    PendingRow pending_;  // the row being edited or inserted
};

}  // namespace pe
