#include "data/base/ValueConvert.h"

#include "data/base/AsciiChar.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace pe {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// What reading a whole number from pos on found: an optional "+" or "-",
// then decimal digits, or (when hexadecimal is allowed) hexadecimal after "$"
// or "0x"; reading stops at the first character that is no digit. value is
// empty when the number does not fit in 64 bits.
struct IntegerScan {
    std::optional<std::int64_t> value;
    std::size_t digits = 0;
    std::size_t end = 0;  // where reading stopped
};

enum class Digits { DecimalOrHex, DecimalOnly };

IntegerScan ScanInteger(std::string_view text, std::size_t pos, Digits digits) noexcept
{
    IntegerScan scan;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    int base = 10;
    const bool hexAllowed = digits == Digits::DecimalOrHex;
    if (hexAllowed && pos < text.size() && text[pos] == '$') {
        base = 16;
        ++pos;
    } else if (hexAllowed && pos + 1 < text.size() && text[pos] == '0' &&
               (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        base = 16;
        pos += 2;
    }
    // The magnitude is gathered as unsigned so that the most negative value
    // can be read too.
    const std::uint64_t limit = negative
                                    ? static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1
                                    : static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    std::uint64_t magnitude = 0;
    for (; pos < text.size(); ++pos, ++scan.digits) {
        const char c = text[pos];
        const int digit = base == 16 ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (digit < 0)
            break;
        if (magnitude > (limit - static_cast<std::uint64_t>(digit)) / static_cast<std::uint64_t>(base)) {
            scan.end = pos;
            return scan;
        }
        magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    scan.end = pos;
    if (negative)
        scan.value = magnitude == limit ? std::numeric_limits<std::int64_t>::min()
                                        : -static_cast<std::int64_t>(magnitude);
    else
        scan.value = static_cast<std::int64_t>(magnitude);
    return scan;
}

}  // namespace

std::int64_t IntegerFromText(std::string_view text) noexcept
{
    std::size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    const IntegerScan scan = ScanInteger(text, pos, Digits::DecimalOrHex);
    // Reading that stops at a blank keeps the number read so far.
    if (!scan.value || (scan.end < text.size() && !IsBlank(text[scan.end])))
        return 0;
    return *scan.value;
}

std::optional<std::int64_t> IntegerFromWholeText(std::string_view text) noexcept
{
    const std::string_view number = TrimAsciiSpace(text);
    const IntegerScan scan = ScanInteger(number, 0, Digits::DecimalOrHex);
    if (!scan.value || scan.digits == 0 || scan.end != number.size())
        return std::nullopt;
    return scan.value;
}

std::int64_t TruncateToInt64(double value) noexcept
{
    if (std::isnan(value))
        return 0;
    // 2^63 is exactly representable; anything at or beyond it saturates.
    constexpr double kLimit = 9223372036854775808.0;
    if (value >= kLimit)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= -kLimit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::trunc(value));
}

double RealFromText(std::string_view text) noexcept
{
    std::size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    if (pos < text.size() && text[pos] == '+')
        ++pos;
    double value = 0;
    const auto result = std::from_chars(text.data() + pos, text.data() + text.size(), value);
    if (result.ec != std::errc())
        return 0;
    return value;
}

std::optional<double> RealFromWholeText(std::string_view text) noexcept
{
    std::string_view number = TrimAsciiSpace(text);
    if (!number.empty() && number.front() == '+') {
        number.remove_prefix(1);
        if (!number.empty() && (number.front() == '+' || number.front() == '-'))
            return std::nullopt;
    }
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec != std::errc() || result.ptr != number.data() + number.size())
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> ParseInt64Strict(std::string_view text) noexcept
{
    const IntegerScan scan = ScanInteger(text, 0, Digits::DecimalOnly);
    if (!scan.value || scan.digits == 0 || scan.end != text.size())
        return std::nullopt;
    return scan.value;
}

std::string TextOfReal(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace pe
