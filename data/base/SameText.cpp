/*
 * Compares two texts byte by byte with ASCII letters lowered; the size check comes first so that
 * std::equal cannot read past b.
 */
#include "data/base/SameText.h"

#include "data/base/AsciiChar.h"

#include <algorithm>

namespace pe {

bool SameTextIgnoringCase(std::string_view a, std::string_view b) noexcept
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

}  // namespace pe
