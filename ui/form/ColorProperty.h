// Colours of the stored window description.
#pragma once

#include "data/base/PropValue.h"

#include <cstdint>
#include <optional>
#include <string>

namespace pe {

// A colour as stored: a TColor number ($00BBGGRR) or a colour name. The
// system colours (clWindow, clBtnFace, clDefault) give nullopt: the theme's.
// Throws EReadError for a name that is no colour.
std::optional<std::uint32_t> ParseColor(const std::string& property, const PropValue& value);

}  // namespace pe
