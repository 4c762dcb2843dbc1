/*
 * Wires data links to a dataset through a data source and keeps both ends in step as either
 * changes. The source holds plain pointers to its links and its dataset and deletes neither; a
 * link finds the dataset by asking its source each time. Adding, removing or resizing a link makes
 * the dataset work out its record window again, while a change of dataset reaches the links as
 * ActiveChanged. Edit requests travel the other way, from link to source to dataset.
 */
#include "data/dataset/TDataSource.h"

#include "data/base/Exceptions.h"
#include "data/dataset/TDataSet.h"
#include "data/dataset/TField.h"

#include <algorithm>

namespace pe {

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource()
{
    // The controls keep their links; they only lose their way to the data.
    for (TDataLink* link : std::vector<TDataLink*>(links_)) {
        // Asked before the pointer is cleared, because Active looks through the source.
        const bool wasActive = link->Active();
        link->dataSource_ = nullptr;
        if (wasActive) {
            try {
                // An exception leaving a destructor would end the program, so it stops here and
                // the remaining links are still told.
                link->ActiveChanged();
            } catch (...) {
            }
        }
    }
    links_.clear();
    if (dataSet_)
        dataSet_->DetachDataSource(this);
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (dataSet == dataSet_)
        return;
    const bool wasActive = dataSet_ && dataSet_->Active();
    if (dataSet_)
        dataSet_->DetachDataSource(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->AttachDataSource(this);
    const bool isActive = dataSet_ && dataSet_->Active();
    // Links are told even when both the old and the new dataset are open, since all rows are then
    // different ones. Between two closed datasets nothing is said.
    if (wasActive || isActive) {
        // Walks a copy, because a link may leave or join the list while it handles the call.
        for (TDataLink* link : std::vector<TDataLink*>(links_))
            link->ActiveChanged();
    }
}

void TDataSource::Edit()
{
    if (dataSet_ && autoEdit_ && dataSet_->State() == TDataSetState::dsBrowse)
        dataSet_->Edit();
}

void TDataSource::SetProperty(const std::string& name, const PropValue& value, LoadContext& context)
{
    if (name == "DataSet") {
        // The callback goes through SetDataSet, so a loaded reference gets the same detach, attach
        // and notify steps as one set in code.
        context.AddTypedReference<TDataSet>(*this, name, value, "a dataset",
                                            [this](TDataSet* dataSet) { SetDataSet(dataSet); });
    } else if (name == "AutoEdit") {
        autoEdit_ = value.AsBoolean(name);
    } else if (name == "Enabled") {
        enabled_ = value.AsBoolean(name);
    } else {
        TComponent::SetProperty(name, value, context);
    }
}

void TDataSource::Notification(TComponent* component) noexcept
{
    TComponent::Notification(component);
    // Only the pointer is dropped here; the dataset is not called back to detach.
    if (component == dataSet_)
        dataSet_ = nullptr;
}

// ---- TDataLink ----

TDataLink::TDataLink() = default;

TDataLink::~TDataLink()
{
    if (dataSource_) {
        // Leaves the list before the dataset recounts, so the window is no longer sized for this
        // link.
        dataSource_->links_.erase(std::remove(dataSource_->links_.begin(), dataSource_->links_.end(), this),
                                  dataSource_->links_.end());
        TDataSet* dataSet = dataSource_->DataSet();
        dataSource_ = nullptr;
        if (dataSet) {
            try {
                dataSet->LinkBufferCountChanged();
            } catch (...) {
            }
        }
    }
}

void TDataLink::SetDataSource(TDataSource* dataSource)
{
    if (dataSource == dataSource_)
        return;
    const bool wasActive = Active();
    if (dataSource_) {
        auto& links = dataSource_->links_;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
        TDataSet* old = dataSource_->DataSet();
        dataSource_ = nullptr;
        if (old)
            old->LinkBufferCountChanged();
    }
    dataSource_ = dataSource;
    if (dataSource_) {
        dataSource_->links_.push_back(this);
        if (TDataSet* dataSet = dataSource_->DataSet())
            dataSet->LinkBufferCountChanged();
    }
    // True if the link was active before or is now, so moving between two open datasets is also
    // told. The window has been resized by then.
    if (wasActive != Active() || Active())
        ActiveChanged();
}

TDataSet* TDataLink::DataSet() const noexcept
{
    return dataSource_ ? dataSource_->DataSet() : nullptr;
}

bool TDataLink::Active() const noexcept
{
    TDataSet* dataSet = DataSet();
    return dataSet && dataSet->Active();
}

void TDataLink::SetBufferCount(int count)
{
    // A link needs at least one record: 0 or a negative count becomes 1.
    count = std::max(count, 1);
    if (count == bufferCount_)
        return;
    bufferCount_ = count;
    if (TDataSet* dataSet = DataSet())
        dataSet->LinkBufferCountChanged();
}

bool TDataLink::Edit()
{
    TDataSet* dataSet = DataSet();
    if (!dataSet || !dataSet->Active() || readOnly_)
        return false;
    // CanModify matters only for starting an edit; one already under way is accepted without
    // asking.
    if (!Editing() && !dataSet->CanModify())
        return false;
    if (dataSet->State() == TDataSetState::dsBrowse) {
        // Counts nested calls and steps back on every way out, also when Edit throws, so InOwnEdit
        // cannot stay true by mistake.
        struct OwnEdit {
            int& depth;
            explicit OwnEdit(int& d) : depth(d) { ++depth; }
            ~OwnEdit() { --depth; }
        } ownEdit(inOwnEdit_);
        dataSource_->Edit();
    }
    // With AutoEdit off the source did nothing, so the state is asked again rather than assumed.
    return Editing();
}

bool TDataLink::Editing() const noexcept
{
    TDataSet* dataSet = DataSet();
    return dataSet && dataSet->Editing();
}

bool TDataLink::MayChange(bool controlReadOnly, const TField* field) const noexcept
{
    const TDataSet* ds = DataSet();
    return !controlReadOnly && !readOnly_ && ds && ds->Active() && ds->CanModify() &&
           !(field && field->ReadOnly());
}

}  // namespace pe
