/*
 * Holds a list of data sources and passes a dataset's events through them to their links. The
 * events other than RowsChanged go through ForEachLink, which works on a copy of the link
 * pointers, while RowsChanged walks the live lists. The sources are held as raw pointers and not
 * owned, so one has to be detached before it is destroyed.
 */
#include "data/dataset/DataSetLinks.h"

#include "data/dataset/TDataSource.h"

#include <algorithm>

namespace pe {

void DataSetLinks::Attach(TDataSource* source)
{
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end())
        sources_.push_back(source);
}

void DataSetLinks::Detach(TDataSource* source) noexcept
{
    sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

int DataSetLinks::BufferCount() const noexcept
{
    // The floor of 10 also holds with no source attached; links that need 4 and 25 give 25.
    int count = 10;
    for (TDataSource* source : sources_) {
        for (TDataLink* link : source->Links())
            count = std::max(count, link->BufferCount());
    }
    return count;
}

template <typename F> void DataSetLinks::ForEachLink(F&& f) const
{
    // The copy keeps the loop valid when a handler attaches a source or adds a link. Enabled is
    // tested while gathering, so a source disabled by a handler still has its links told of this
    // event.
    std::vector<TDataLink*> links;
    for (TDataSource* source : sources_) {
        if (source->Enabled())
            links.insert(links.end(), source->Links().begin(), source->Links().end());
    }
    for (TDataLink* link : links)
        f(*link);
}

void DataSetLinks::ActiveChanged()
{
    ForEachLink([](TDataLink& link) { link.ActiveChanged(); });
}

void DataSetLinks::DataSetChanged()
{
    ForEachLink([](TDataLink& link) { link.DataSetChanged(); });
}

void DataSetLinks::DataSetScrolled(int distance)
{
    ForEachLink([distance](TDataLink& link) { link.DataSetScrolled(distance); });
}

void DataSetLinks::EditingChanged()
{
    ForEachLink([](TDataLink& link) { link.EditingChanged(); });
}

void DataSetLinks::RecordChanged(TField* field)
{
    ForEachLink([field](TDataLink& link) { link.RecordChanged(field); });
}

void DataSetLinks::RowsChanged(TRowsChange change, int at, int count) noexcept
{
    // The links only note it: none goes or comes meanwhile.
    for (TDataSource* source : sources_) {
        if (!source->Enabled())
            continue;
        for (TDataLink* link : source->Links())
            link->RowsChanged(change, at, count);
    }
}

void DataSetLinks::UpdateData()
{
    ForEachLink([](TDataLink& link) { link.UpdateData(); });
}

}  // namespace pe
