// The data source binds controls (through their data links) to a dataset.
#pragma once

#include "data/base/TComponent.h"

#include <vector>

namespace pe {

class TDataSet;
class TDataLink;
class TField;

// What the dataset did to its rows. Rows are visible rows (a pending new row
// counts), numbered as they stand right after the change.
enum class TRowsChange {
    rcRead,       // count rows read from the source, now at..at+count-1
    rcInserted,   // a new row begun at at: pending, not in the file
    rcPosted,     // the change of row at was posted (a new row stays at at)
    rcCancelled,  // the change of row at was dropped; count 1: a new row, now gone
    rcDeleted,    // row at deleted from the file, and gone
    // After a write whose table rules (a trigger, a foreign-key action) changed
    // other rows, the rows shown are brought in line with the file:
    rcFileChanged,   // count rows at..at+count-1 hold other values now (or are other rows)
    rcFileRemoved,   // count rows that were at at..at+count-1 are no longer in the file, and gone
    rcFileInserted,  // count rows the file holds now, at at..at+count-1
};

class TDataSource : public TComponent {
public:
    explicit TDataSource(TComponent* owner);
    ~TDataSource() override;
    const char* ClassName() const noexcept override { return "TDataSource"; }

    TDataSet* DataSet() const noexcept { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    bool AutoEdit() const noexcept { return autoEdit_; }
    bool Enabled() const noexcept { return enabled_; }
    // With AutoEdit, puts a browsing dataset into edit state (an empty one
    // into insert state).
    void Edit();

    const std::vector<TDataLink*>& Links() const noexcept { return links_; }
    void SetProperty(const std::string& name, const PropValue& value, LoadContext& context) override;

protected:
    void Notification(TComponent* component) noexcept override;

private:
    friend class TDataLink;
    TDataSet* dataSet_ = nullptr;
    bool autoEdit_ = true;
    bool enabled_ = true;
    std::vector<TDataLink*> links_;
};

// What a control hears from its dataset, and how it hands over its pending
// value. The dataset calls these on every link of every data source that
// points at it.
class TDataLink {
public:
    TDataLink();
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const noexcept { return dataSource_; }
    void SetDataSource(TDataSource* dataSource);
    TDataSet* DataSet() const noexcept;
    bool Active() const noexcept;  // bound to an open dataset
    bool ReadOnly() const noexcept { return readOnly_; }
    void SetReadOnly(bool readOnly) noexcept { readOnly_ = readOnly; }
    // The one rule for whether the link's control may change the current
    // row, asked by the grid and the edit box alike: neither the control
    // (its own ReadOnly) nor the link is read-only, the dataset is open and
    // changeable, and, where the control changes one field, that field is
    // not read-only.
    bool MayChange(bool controlReadOnly, const TField* field = nullptr) const noexcept;
    // Records the link needs in the dataset's record window.
    int BufferCount() const noexcept { return bufferCount_; }
    void SetBufferCount(int count);
    // Asks for edit state through the data source (AutoEdit); true when the
    // dataset is in edit or insert state afterwards.
    bool Edit();
    // The dataset is in edit or insert state.
    bool Editing() const noexcept;
    // A control's change of the current row begins: true when the row is
    // being changed, already or after this link's Edit.
    bool BeginChange() { return Editing() || Edit(); }
    // Inside this link's own Edit call: the notifications it raises answer
    // the control's own request, so the control keeps what it is showing
    // (the text being typed) instead of loading the field again.
    bool InOwnEdit() const noexcept { return inOwnEdit_ > 0; }

    // Notifications, called by the dataset.
    virtual void ActiveChanged() {}                    // opened or closed
    virtual void DataSetChanged() {}                   // rows redisplayed: open, post, cancel, delete, insert
    virtual void DataSetScrolled(int /*distance*/) {}  // the cursor moved
    virtual void RecordChanged(TField* /*field*/) {}   // a field value of the current record changed
    virtual void EditingChanged() {}                   // state went to/from edit or insert
    virtual void UpdateData() {}                       // hand over pending values now (may throw)
    // What happened to the rows, told the moment it happens (before the
    // redisplay that follows it; reads also in the middle of other work, so
    // a link only notes it). Never told of an opening: ActiveChanged says
    // that every row was replaced.
    virtual void RowsChanged(TRowsChange /*change*/, int /*at*/, int /*count*/) noexcept {}

private:
    friend class TDataSource;
    TDataSource* dataSource_ = nullptr;
    bool readOnly_ = false;
    int bufferCount_ = 1;
    int inOwnEdit_ = 0;
};

}  // namespace pe
