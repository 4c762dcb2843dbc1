/*
 * Turns a stored colour, number or name, into a numeric value, or into no value when the theme
 * should decide.
 */
#include "ui/form/ColorProperty.h"

#include "data/base/Exceptions.h"

#include <utility>

namespace pe {

std::optional<std::uint32_t> ParseColor(const std::string& property, const PropValue& value)
{
    if (value.kind == PropValue::Kind::Integer) {
        const std::int64_t n = value.integer;
        // 0xFFFFFF is accepted as the highest plain colour; -1 or 0x1000000 gives no value.
        if (n < 0 || n > 0xFFFFFF)
            return std::nullopt;  // a system colour number
        return static_cast<std::uint32_t>(n);
    }
    const std::string& name = value.AsIdentifier(property);
    // Red sits in the lowest byte and blue in the highest: clRed is 0x0000FF, clBlue 0xFF0000.
    static const std::pair<const char*, std::uint32_t> named[] = {
        {"clBlack", 0x000000},  {"clMaroon", 0x000080},     {"clGreen", 0x008000},   {"clOlive", 0x008080},
        {"clNavy", 0x800000},   {"clPurple", 0x800080},     {"clTeal", 0x808000},    {"clGray", 0x808080},
        {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},        {"clLime", 0x00FF00},    {"clYellow", 0x00FFFF},
        {"clBlue", 0xFF0000},   {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},    {"clWhite", 0xFFFFFF},
        {"clCream", 0xF0FBFF},  {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clMedGray", 0xA4A0A0},
    };
    for (const auto& [text, color] : named)
        if (name == text)
            return color;
    // Tested after the table, so clRed keeps its fixed value, clBtnFace gives none, and Red
    // without the prefix throws.
    if (name.rfind("cl", 0) == 0)
        return std::nullopt;  // a system colour: follow the theme
    throw EReadError::InvalidPropertyValue(property, name);
}

}  // namespace pe
