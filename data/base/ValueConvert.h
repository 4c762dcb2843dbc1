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

// A text read as a real number the way the engine's CAST(text AS REAL)
// reads it, the same under every locale: blanks (IsAsciiSpace) before it
// skipped, an optional "+" or "-", decimal digits with at most one ".", an
// exponent when it is complete; reading stops at the first character that
// does not continue the number, and the number read so far counts ("12abc"
// is 12, "1e" is 1). Text without a number there ("abc", "+-5", "inf",
// "0x10") gives 0. Beyond the range of a double: infinite, with its sign.
double RealFromText(std::string_view text) noexcept;

// A text that is a real number as a whole, by the same rule, with blanks
// (IsAsciiSpace) around it allowed, as the engine takes a text into a REAL
// column: the number, or nullopt when anything else is in the text.
std::optional<double> RealFromWholeText(std::string_view text) noexcept;

// A strict 64-bit integer as typed by the user: an optional sign and at
// least one decimal digit, nothing else, within range. nullopt otherwise.
std::optional<std::int64_t> ParseInt64Strict(std::string_view text) noexcept;

// The shortest decimal text that reads back as the same double (through
// RealFromText and through the engine), the same under every locale.
std::string TextOfReal(double value);

}  // namespace pe
