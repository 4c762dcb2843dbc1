/*
 * Keeps a set of grid options as bits of one 32-bit word, and gives the default set and the lookup
 * from stored name to option. Each option's place in the enum is its bit number, which Set here
 * and Has in the header must read alike.
 */
#include "ui/grid/model/GridOptions.h"

#include <array>
#include <utility>

namespace pe {

GridOptions::GridOptions(std::initializer_list<GridOption> options)
{
    for (GridOption option : options)
        Set(option);
}

void GridOptions::Set(GridOption option, bool on) noexcept
{
    // The enum's 27 values run from 0 to 26, so the shift stays within 32 bits; dgColumnResize,
    // value 3, gives the mask 8. Setting an option twice, or clearing one that is absent, changes
    // nothing.
    const std::uint32_t bit = 1u << static_cast<int>(option);
    bits_ = on ? (bits_ | bit) : (bits_ & ~bit);
}

GridOptions GridOptions::Defaults()
{
    using enum GridOption;
    return {dgEditing,  dgTitles, dgIndicator,           dgColumnResize,  dgColumnMove,  dgColLines,
            dgRowLines, dgTabs,   dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit};
}

std::optional<GridOption> GridOptions::FromName(const std::string& name)
{
    using enum GridOption;
    // The size must equal the number of entries: a larger one would leave null names at the end,
    // which the comparison below must not meet. Matching is exact, case included.
    static const std::array<std::pair<const char*, GridOption>, 27> names{{
        {"dgEditing", dgEditing},
        {"dgTitles", dgTitles},
        {"dgIndicator", dgIndicator},
        {"dgColumnResize", dgColumnResize},
        {"dgColumnMove", dgColumnMove},
        {"dgColLines", dgColLines},
        {"dgRowLines", dgRowLines},
        {"dgTabs", dgTabs},
        {"dgAlwaysShowEditor", dgAlwaysShowEditor},
        {"dgRowSelect", dgRowSelect},
        {"dgAlwaysShowSelection", dgAlwaysShowSelection},
        {"dgConfirmDelete", dgConfirmDelete},
        {"dgCancelOnExit", dgCancelOnExit},
        {"dgMultiselect", dgMultiselect},
        {"dgHeaderHotTracking", dgHeaderHotTracking},
        {"dgHeaderPushedLook", dgHeaderPushedLook},
        {"dgPersistentMultiSelect", dgPersistentMultiSelect},
        {"dgAutoSizeColumns", dgAutoSizeColumns},
        {"dgAnyButtonCanSelect", dgAnyButtonCanSelect},
        {"dgDisableDelete", dgDisableDelete},
        {"dgDisableInsert", dgDisableInsert},
        {"dgCellHints", dgCellHints},
        {"dgTruncCellHints", dgTruncCellHints},
        {"dgCellEllipsis", dgCellEllipsis},
        {"dgRowHighlight", dgRowHighlight},
        {"dgThumbTracking", dgThumbTracking},
        {"dgDisplayMemoText", dgDisplayMemoText},
    }};
    for (const auto& [text, option] : names)
        if (name == text)
            return option;
    return std::nullopt;
}

}  // namespace pe
