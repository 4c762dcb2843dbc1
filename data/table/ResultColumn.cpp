/*
 * Matches a result column to its table's definition by exact, case-sensitive origin name; the
 * pointer returned lives only as long as that definition vector.
 */
#include "data/table/ResultColumn.h"

#include <algorithm>

namespace pe {

const TableColumnInfo* ResultColumn::DeclaredIn(const std::vector<TableColumnInfo>& definition) const
{
    if (!IsTableColumn())
        return nullptr;
    auto row = std::find_if(definition.begin(), definition.end(),
                            [&](const TableColumnInfo& r) { return r.name == originName; });
    return row == definition.end() ? nullptr : &*row;
}

}  // namespace pe
