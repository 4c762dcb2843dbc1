// The one case-insensitive comparison of names and setting words: ASCII
// letters compare without regard to case, every other byte as it is.
#pragma once

#include <string_view>

namespace pe {

bool SameTextIgnoringCase(std::string_view a, std::string_view b) noexcept;

}  // namespace pe
