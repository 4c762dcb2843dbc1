// The grid's options (dgEditing, dgTitles, ...) as a set, with the names
// they are stored under and the set a grid has when none are stored.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

namespace pe {

enum class GridOption {
    dgEditing,
    dgTitles,
    dgIndicator,
    dgColumnResize,
    dgColumnMove,
    dgColLines,
    dgRowLines,
    dgTabs,
    dgAlwaysShowEditor,
    dgRowSelect,
    dgAlwaysShowSelection,
    dgConfirmDelete,
    dgCancelOnExit,
    dgMultiselect,
    dgHeaderHotTracking,
    dgHeaderPushedLook,
    dgPersistentMultiSelect,
    dgAutoSizeColumns,
    dgAnyButtonCanSelect,
    dgDisableDelete,
    dgDisableInsert,
    dgCellHints,
    dgTruncCellHints,
    dgCellEllipsis,
    dgRowHighlight,
    dgThumbTracking,
    dgDisplayMemoText,
};

class GridOptions {
public:
    GridOptions() = default;
    GridOptions(std::initializer_list<GridOption> options);
    bool Has(GridOption option) const noexcept { return (bits_ >> static_cast<int>(option)) & 1u; }
    void Set(GridOption option, bool on = true) noexcept;
    // The options a grid has when none are stored.
    static GridOptions Defaults();
    // The option of a stored name ("dgEditing"); nullopt for an unknown name.
    static std::optional<GridOption> FromName(const std::string& name);

private:
    std::uint32_t bits_ = 0;
};

}  // namespace pe
