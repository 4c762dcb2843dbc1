// The column kinds of a row store, shared by all its rows, with the form in
// which each column shows its values.
#pragma once

#include "data/rows/CellValue.h"
#include "data/rows/ColumnKind.h"

#include <cstddef>
#include <vector>

namespace pe {

class RowLayout {
public:
    RowLayout() = default;
    explicit RowLayout(std::vector<ColumnKind> kinds);
    int ColumnCount() const noexcept { return static_cast<int>(forms_.size()); }
    ValueForm Form(int column) const noexcept { return forms_[static_cast<std::size_t>(column)]; }
    ColumnKind Kind(int column) const noexcept { return kinds_[static_cast<std::size_t>(column)]; }

private:
    std::vector<ColumnKind> kinds_;
    std::vector<ValueForm> forms_;
};

}  // namespace pe
