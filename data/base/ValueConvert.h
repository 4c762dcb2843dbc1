// Conversions between the engine's storage classes and the column kinds the
// query holds its values in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pe {

// A text read as a whole number the way a "Long" column reads TEXT: leading
// blanks skipped, an optional "+" or "-", decimal digits, or hexadecimal after
// "$" or "0x". Reading that stops at a blank keeps the number read so far;
// reading that stops at any other character, or overflows, gives 0.
std::int64_t IntegerFromText(std::string_view text) noexcept;

// A text that is a whole number as a whole, by the same number rules (blanks
// of any kind around it allowed): the number, or nullopt when anything else
// is in the text or the number does not fit in 64 bits.
std::optional<std::int64_t> IntegerFromWholeText(std::string_view text) noexcept;

// A REAL truncated toward zero, clamped to the 64-bit range (NaN gives 0).
std::int64_t TruncateToInt64(double value) noexcept;

// A text read as a floating-point number (leading blanks skipped), the same
// under every locale; text that is not a number gives 0.
double RealFromText(std::string_view text) noexcept;

// A text that is a floating-point number as a whole (blanks around it and a
// leading "+" allowed), read the same under every locale; nullopt otherwise.
std::optional<double> RealFromWholeText(std::string_view text) noexcept;

// A strict 64-bit integer as typed by the user: an optional sign and at
// least one decimal digit, nothing else, within range. nullopt otherwise.
std::optional<std::int64_t> ParseInt64Strict(std::string_view text) noexcept;

// The shortest decimal text that reads back as the same double, the same
// under every locale.
std::string TextOfReal(double value);

}  // namespace pe
