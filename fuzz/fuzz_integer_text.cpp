// Text -> integer conversions. IntegerFromText (a TEXT value read into a
// "Long" column), IntegerFromWholeText (a declared default stored as text)
// and ParseInt64Strict (a PLID typed by the user) are checked
// against second readings done with 128-bit arithmetic; TruncateToInt64,
// RealFromText and TextOfReal against their contracts.
#include "FuzzCheck.h"
#include "data/base/ValueConvert.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace {

using Wide = __int128;
constexpr Wide kMin = std::numeric_limits<std::int64_t>::min();
constexpr Wide kMax = std::numeric_limits<std::int64_t>::max();

int DigitValue(char c, int base)
{
    int v = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : 99;
    return v < base ? v : -1;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Reads an optional sign and then "$" or "0x" for hexadecimal from t at i,
// moving i past them; gives the base.
int ReadSignAndBase(std::string_view t, std::size_t& i, bool& negative)
{
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        negative = t[i++] == '-';
    if (t.substr(i, 1) == "$") {
        i += 1;
        return 16;
    }
    if (t.substr(i, 2) == "0x" || t.substr(i, 2) == "0X") {
        i += 2;
        return 16;
    }
    return 10;
}

// Leading blanks, a sign, "$" or "0x" for hexadecimal; a blank ends the
// number, any other character or a value outside 64 bits gives 0.
std::int64_t ExpectedInteger(std::string_view t)
{
    std::size_t i = 0;
    while (i < t.size() && IsBlank(t[i]))
        ++i;
    bool negative = false;
    const int base = ReadSignAndBase(t, i, negative);
    Wide value = 0;
    bool tooLarge = false;
    for (; i < t.size() && !IsBlank(t[i]); ++i) {
        const int digit = DigitValue(t[i], base);
        if (digit < 0)
            return 0;
        if (!tooLarge)
            value = value * base + digit;
        tooLarge = tooLarge || value > kMax + 1;
    }
    if (negative)
        value = -value;
    if (tooLarge || value < kMin || value > kMax)
        return 0;
    return static_cast<std::int64_t>(value);
}

// The digits of the base from t at i to its end, within 64 bits with the
// sign; nothing when another character or a larger value comes.
std::optional<std::int64_t> DigitsFrom(std::string_view t, std::size_t i, int base, bool negative)
{
    Wide value = 0;
    for (; i < t.size(); ++i) {
        const int digit = DigitValue(t[i], base);
        if (digit < 0)
            return std::nullopt;
        value = value * base + digit;
        if (value > kMax + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < kMin || value > kMax)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

// Blanks of any kind around it, a sign, "$" or "0x" for hexadecimal, at
// least one digit and nothing else, within 64 bits.
std::optional<std::int64_t> ExpectedWhole(std::string_view t)
{
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!t.empty() && space(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && space(t.back()))
        t.remove_suffix(1);
    std::size_t i = 0;
    bool negative = false;
    const int base = ReadSignAndBase(t, i, negative);
    if (i == t.size())
        return std::nullopt;
    return DigitsFrom(t, i, base, negative);
}

// One optional sign, then only decimal digits, within 64 bits.
std::optional<std::int64_t> ExpectedStrict(std::string_view t)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        negative = t[i++] == '-';
    if (i == t.size())
        return std::nullopt;
    return DigitsFrom(t, i, 10, negative);
}

std::string Show(std::optional<std::int64_t> v)
{
    return v ? std::to_string(*v) : std::string("none");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using pe::fuzz::Broken;
    using pe::fuzz::Escaped;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::int64_t read = pe::IntegerFromText(text);
    const std::int64_t expected = ExpectedInteger(text);
    if (read != expected)
        Broken("IntegerFromText(" + Escaped(text) + ") = " + std::to_string(read) + ", expected " +
               std::to_string(expected));

    const std::optional<std::int64_t> whole = pe::IntegerFromWholeText(text);
    const std::optional<std::int64_t> expectedWhole = ExpectedWhole(text);
    if (whole != expectedWhole)
        Broken("IntegerFromWholeText(" + Escaped(text) + ") = " + Show(whole) + ", expected " +
               Show(expectedWhole));

    const std::optional<std::int64_t> strict = pe::ParseInt64Strict(text);
    const std::optional<std::int64_t> expectedStrict = ExpectedStrict(text);
    if (strict != expectedStrict)
        Broken("ParseInt64Strict(" + Escaped(text) + ") = " + Show(strict) + ", expected " +
               Show(expectedStrict));
    // What the user may type is read the same way from the file.
    if (strict && pe::IntegerFromText(text) != *strict)
        Broken("typed and stored readings differ for " + Escaped(text));

    // The first eight bytes as a REAL value.
    if (size >= sizeof(double)) {
        double real;
        std::memcpy(&real, data, sizeof real);
        const std::int64_t truncated = pe::TruncateToInt64(real);
        std::int64_t want;
        if (std::isnan(real))
            want = 0;
        else if (real >= 9223372036854775808.0)
            want = std::numeric_limits<std::int64_t>::max();
        else if (real <= -9223372036854775808.0)
            want = std::numeric_limits<std::int64_t>::min();
        else
            want = static_cast<std::int64_t>(std::trunc(real));
        if (truncated != want)
            Broken("TruncateToInt64(" + pe::TextOfReal(real) + ") = " + std::to_string(truncated));
        if (!std::isnan(real)) {
            const std::string shown = pe::TextOfReal(real);
            const double back = pe::RealFromText(shown);
            if (std::memcmp(&back, &real, sizeof real) != 0)
                Broken("TextOfReal does not read back: " + shown);
        }
    }
    const double real = pe::RealFromText(text);
    (void)real;
    return 0;
}
