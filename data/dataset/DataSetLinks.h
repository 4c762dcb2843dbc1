// The data sources attached to a dataset, and the fan-out of the dataset's
// events to their links: every link of every enabled source hears each
// event, sources in the order they were attached.
#pragma once

#include <vector>

namespace pe {

class TDataSource;
class TField;
enum class TRowsChange;

class DataSetLinks {
public:
    // A source attached twice is held once.
    void Attach(TDataSource* source);
    void Detach(TDataSource* source) noexcept;
    const std::vector<TDataSource*>& Sources() const noexcept { return sources_; }
    // The record buffers the links need: the largest need of any link (of
    // an enabled source or not), never fewer than 10.
    int BufferCount() const noexcept;

    // The events, as TDataLink names them. The links are gathered before
    // the first is told: a link added meanwhile is not told this event.
    void ActiveChanged();
    void DataSetChanged();
    void DataSetScrolled(int distance);
    void EditingChanged();
    void RecordChanged(TField* field);
    void UpdateData();
    // The links only note it: none goes or comes meanwhile.
    void RowsChanged(TRowsChange change, int at, int count) noexcept;

private:
    template <typename F> void ForEachLink(F&& f) const;

    std::vector<TDataSource*> sources_;
};

}  // namespace pe
