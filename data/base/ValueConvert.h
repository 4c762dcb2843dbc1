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

// A text read as a real number by the engine's rule of what a number is, the
// same under every locale: blanks (IsAsciiSpace) before it skipped, an
// optional "+" or "-", decimal digits with at most one ".", an exponent when
// it is complete; reading stops at the first character that does not
// continue the number, and the number read so far counts ("12abc" is 12,
// "1e" is 1). Text without a number there ("abc", "+-5", "inf", "0x10")
// gives 0. The number is the nearest double to the decimal (as strtod reads
// it; "-0" is negative zero); beyond the range of a double it is infinite,
// below it zero, with its sign. The engine's CAST(text AS REAL) takes the
// same texts but its own reader, which differs between library versions,
// gives the nearest double or its neighbour (about one text in a hundred,
// most near the bottom of the normal range), and below the normal range up
// to two doubles off (half the smallest subnormal, 2.4703282292062328e-324,
// is 0 to it). Where a value
// must be the one the file stores, ask the engine (a Statement's
// ColumnValue::Real of the text).
double RealFromText(std::string_view text) noexcept;

// A text that is a real number as a whole, by the same rule, with blanks
// (IsAsciiSpace) around it allowed: whether a REAL column takes the text as
// a number, and the nearest double to it (the column stores the engine's
// reading, which may be its neighbour, as above); nullopt when anything else
// is in the text.
std::optional<double> RealFromWholeText(std::string_view text) noexcept;

// A strict 64-bit integer as typed by the user: an optional sign and at
// least one decimal digit, nothing else, within range. nullopt otherwise.
std::optional<std::int64_t> ParseInt64Strict(std::string_view text) noexcept;

// The shortest decimal text that reads back as the same double through
// RealFromText (the engine's reader may give its neighbour, as above), the
// same under every locale.
std::string TextOfReal(double value);

}  // namespace pe
