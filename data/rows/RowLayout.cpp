/*
 * Works out each column's form from its kind once, so lookups only index.
 */
#include "data/rows/RowLayout.h"

#include <utility>

namespace pe {

RowLayout::RowLayout(std::vector<ColumnKind> kinds) : kinds_(std::move(kinds))
{
    forms_.reserve(kinds_.size());
    for (ColumnKind kind : kinds_)
        forms_.push_back(FormOfKind(kind));
}

}  // namespace pe
