#include "data/base/ValueConvert.h"

#include "data/base/AsciiChar.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace pe {

namespace {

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
        const int digit = base == 16 ? AsciiHexDigitValue(c) : IsAsciiDigit(c) ? c - '0' : -1;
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

// What reading a real number from pos on found, by the engine's rule: an
// optional "+" or "-", decimal digits with at most one "." among them and at
// least one digit, then an exponent ("e" or "E", an optional sign, digits)
// when it is complete ("1e" reads as 1). No hexadecimal, no "inf" or "nan".
// A number beyond the range of a double is infinite, one below it 0, with
// its sign.
struct RealScan {
    bool found = false;  // at least one digit
    double value = 0;
    std::size_t end = 0;  // where reading stopped
};

RealScan ScanReal(std::string_view text, std::size_t pos) noexcept
{
    RealScan scan;
    scan.end = pos;
    const std::size_t start = pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::size_t mantissa = pos;
    // The place of the first digit that is not 0, as a power of ten: the
    // number's order of magnitude before the exponent.
    long long order = 0;
    bool significant = false;
    std::size_t digits = 0;
    for (; pos < text.size() && IsAsciiDigit(text[pos]); ++pos, ++digits) {
        significant = significant || text[pos] != '0';
        if (significant)
            ++order;
    }
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        for (; pos < text.size() && IsAsciiDigit(text[pos]); ++pos, ++digits) {
            if (!significant && text[pos] == '0')
                --order;
            significant = significant || text[pos] != '0';
        }
    }
    if (digits == 0)
        return scan;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        std::size_t after = pos + 1;
        bool exponentNegative = false;
        if (after < text.size() && (text[after] == '+' || text[after] == '-')) {
            exponentNegative = text[after] == '-';
            ++after;
        }
        if (after < text.size() && IsAsciiDigit(text[after])) {
            long long exponent = 0;
            for (; after < text.size() && IsAsciiDigit(text[after]); ++after)
                exponent = std::min(exponent * 10 + (text[after] - '0'), 1000000LL);
            order += exponentNegative ? -exponent : exponent;
            pos = after;
        }
    }
    scan.found = true;
    scan.end = pos;
    // The scanned number as the standard reader takes it: a "-" it reads
    // itself, a "+" it does not.
    const char* first = text.data() + (negative ? start : mantissa);
    const auto result = std::from_chars(first, text.data() + pos, scan.value);
    if (result.ec == std::errc::result_out_of_range)
        scan.value = order > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    if (result.ec == std::errc::result_out_of_range && negative)
        scan.value = -scan.value;
    return scan;
}

}  // namespace

std::int64_t IntegerFromText(std::string_view text) noexcept
{
    std::size_t pos = 0;
    while (pos < text.size() && IsNumberBlank(text[pos]))
        ++pos;
    const IntegerScan scan = ScanInteger(text, pos, Digits::DecimalOrHex);
    // Reading that stops at a blank keeps the number read so far.
    if (!scan.value || (scan.end < text.size() && !IsNumberBlank(text[scan.end])))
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
    while (pos < text.size() && IsAsciiSpace(text[pos]))
        ++pos;
    const RealScan scan = ScanReal(text, pos);
    return scan.found ? scan.value : 0.0;
}

std::optional<double> RealFromWholeText(std::string_view text) noexcept
{
    const std::string_view number = TrimAsciiSpace(text);
    const RealScan scan = ScanReal(number, 0);
    if (!scan.found || scan.end != number.size())
        return std::nullopt;
    return scan.value;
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
    // An infinity as the engine writes it into SQL text: a number too large
    // for a double, which reads back as the same infinity.
    if (std::isinf(value))
        return value > 0 ? "9.0e+999" : "-9.0e+999";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace pe
