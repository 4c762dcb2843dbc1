// The dataset: states, cursor, record window and the operations that change
// rows. Free of any toolkit; controls reach it through TDataSource/TDataLink.
#pragma once

#include "TComponent.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pe {

class TField;
class TDataSource;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TDataSet : public TComponent {
public:
    explicit TDataSet(TComponent* owner);
    ~TDataSet() override;
    const char* ClassName() const noexcept override { return "TDataSet"; }

    // Opening and closing. Close drops a pending edit or new row unwritten.
    bool Active() const noexcept { return state_ != TDataSetState::dsInactive; }
    void SetActive(bool active);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const noexcept { return state_; }

    // Fields, in field order.
    const std::vector<TField*>& Fields() const noexcept { return fields_; }
    TField* FindField(const std::string& fieldName) const;  // ignores case
    TField* FieldByName(const std::string& fieldName) const;  // EDatabaseError when missing

    // Cursor. Every move runs CheckBrowseMode first; a move that would leave
    // the rows does nothing. Visible rows are numbered from 0; RecNo from 1.
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);  // returns the distance moved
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

    // Changing rows.
    virtual bool CanModify() const noexcept;
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode();
    bool Modified() const noexcept { return modified_; }

    // Attached data sources; the dataset tells their links of every change.
    void AttachDataSource(TDataSource* source);
    void DetachDataSource(TDataSource* source) noexcept;
    // Field registration (done by TField::SetDataSet).
    void AddField(TField* field);
    void RemoveField(TField* field) noexcept;
    // The number of record buffers the record window holds: the largest
    // need of the attached links, never fewer than 10.
    int BufferCount() const noexcept;
    void LinkBufferCountChanged();

protected:
    TDataSetState state_ = TDataSetState::dsInactive;
    bool modified_ = false;
    std::vector<TField*> fields_;
    std::vector<TDataSource*> dataSources_;
};

} // namespace pe
