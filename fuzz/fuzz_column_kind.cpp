// The declared type of a column -> its column kind. Besides running clean
// under the sanitizers, the result must match a second, table-driven
// reading of the kind rules, must not depend on letter case, and a "String"
// without a length must never come back.
#include "FuzzCheck.h"
#include "data/rows/ColumnKind.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace {

using pe::ColumnKind;

// Only the ASCII letters a to z change, whatever the locale. Other bytes, including NULs and parts
// of multi-byte characters, stay as they are, so the length never changes.
std::string Upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Splits "NAME (n)" or "NAME(n, m )" into the name before the first "(" without
// trailing blanks and the first number (saturated at INT_MAX); any other
// text after the first "(" keeps the whole text as the name, without length.
struct Declared {
    std::string name;
    int length = 0;
};

// Expects text already in capitals. "VARCHAR (20)" gives the name "VARCHAR" with length 20, and
// "NUMERIC(10,2)" gives "NUMERIC" with 10, the second number being checked but dropped.
Declared Split(const std::string& upper)
{
    const std::size_t open = upper.find('(');
    // An empty text has no "(", so back() is never called on it. Once both tests pass, "(" stands
    // before the final ")", so the subtraction in substr below cannot wrap.
    if (open == std::string::npos || upper.back() != ')')
        return {upper, 0};
    // Inside the parentheses: digits, blanks, at most one comma followed by
    // digits, and the blanks only before the comma or the end.
    const std::string inside = upper.substr(open + 1, upper.size() - open - 2);
    std::size_t i = 0;
    long long first = 0;
    std::size_t digits = 0;
    // Clamping before each multiplication keeps the value far inside long long however many digits
    // follow. The last digit can still push it past INT_MAX: "9999999999" goes from 999999999 to
    // 9999999999, which the final return cuts down.
    for (; i < inside.size() && IsDigit(inside[i]); ++i, ++digits)
        first = first >= INT_MAX ? INT_MAX : first * 10 + (inside[i] - '0');
    // "INTEGER()" keeps its parentheses in the name, so it misses the exact "INTEGER" rule and
    // becomes Integer instead of Long.
    if (digits == 0)
        return {upper, 0};
    while (i < inside.size() && inside[i] == ' ')
        ++i;
    if (i < inside.size() && inside[i] == ',') {
        ++i;
        std::size_t second = 0;
        while (i < inside.size() && IsDigit(inside[i]))
            ++i, ++second;
        if (second == 0)
            return {upper, 0};
        while (i < inside.size() && inside[i] == ' ')
            ++i;
    }
    // Leftover text such as the ")(6" in "CHAR(5)(6)" makes the whole declaration the name.
    if (i != inside.size())
        return {upper, 0};
    std::string name = upper.substr(0, open);
    // Nothing but blanks before the "(" leaves an empty name, yet the length is kept: "(10)" is a
    // String of length 10.
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return {name, first > INT_MAX ? INT_MAX : static_cast<int>(first)};
}

ColumnKind ExpectedKind(const Declared& d)
{
    const std::string_view n = d.name;
    auto begins = [&](std::string_view p) { return n.substr(0, p.size()) == p; };
    auto ends = [&](std::string_view s) {
        // The size test must come first, since a suffix longer than the name would wrap the
        // subtraction and make substr throw.
        return n.size() >= s.size() && n.substr(n.size() - s.size()) == s;
    };
    auto has = [&](std::string_view p) { return n.find(p) != std::string_view::npos; };
    // INT(2) is Byte, INT(4) Small, INT(9) Integer and INT(10) Long. A missing or zero length
    // gives Integer.
    auto sizedInt = [&] {
        if (d.length <= 0)
            return ColumnKind::Integer;
        return d.length <= 2   ? ColumnKind::Byte
               : d.length <= 4 ? ColumnKind::Small
               : d.length <= 9 ? ColumnKind::Integer
                               : ColumnKind::Long;
    };
    struct Rule {
        std::function<bool()> matches;
        std::function<ColumnKind()> kind;
    };
    // The first match wins, so the order matters: "TINYINT", "BIGINT" and "LONGVARCHAR" must meet
    // their own rules before the general INT and CHAR ones. INT anywhere in the name counts, so
    // "POINT" is an integer kind too.
    const Rule rules[] = {
        {[&] { return n.empty(); }, [] { return ColumnKind::String; }},
        {[&] { return begins("BOOL"); }, [] { return ColumnKind::Boolean; }},
        {[&] { return has("INT") && begins("TINY"); }, [] { return ColumnKind::Short; }},
        {[&] { return has("INT") && begins("SMALL"); }, [] { return ColumnKind::Small; }},
        {[&] { return (has("INT") && begins("BIG")) || n == "INTEGER"; }, [] { return ColumnKind::Long; }},
        {[&] { return has("INT"); }, sizedInt},
        {[&] {
             return begins("REAL") || begins("FLOAT") || n == "NUMERIC" || n == "DECIMAL" || n == "NUMBER" ||
                    begins("DOUB");
         },
         [] { return ColumnKind::Double; }},
        {[&] { return ends("MONEY"); }, [] { return ColumnKind::Currency; }},
        {[&] { return has("CHAR") && begins("LONG"); }, [] { return ColumnKind::AsciiStream; }},
        {[&] { return has("CHAR"); }, [] { return ColumnKind::String; }},
        {[&] { return ends("BINARY"); }, [] { return ColumnKind::Bytes; }},
        {[&] { return n == "DATE"; }, [] { return ColumnKind::Date; }},
        {[&] { return n == "TIME"; }, [] { return ColumnKind::Time; }},
        {[&] { return n == "TIMESTAMP" || n == "DATETIME"; }, [] { return ColumnKind::Timestamp; }},
        {[&] { return has("BLOB"); }, [] { return ColumnKind::BinaryStream; }},
        {[&] { return has("CLOB") || has("TEXT"); }, [] { return ColumnKind::AsciiStream; }},
    };
    for (const Rule& rule : rules)
        if (rule.matches())
            return rule.kind();
    return ColumnKind::String;
}

std::string Describe(const pe::ColumnType& type)
{
    return std::string(pe::ColumnKindName(type.kind)) + "/" + std::to_string(type.length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Without a first byte there is no option to read, and size - 1 below would wrap.
    if (size == 0)
        return 0;
    // The first byte chooses "Undefined_Varchar_AsString_Length": mostly
    // absent (0), sometimes a small or a large number.
    const int option = data[0] < 200 ? 0 : data[0] < 250 ? data[0] - 199 : INT_MAX - (data[0] - 250);
    const std::string_view declared(reinterpret_cast<const char*>(data + 1), size - 1);
    using pe::fuzz::Broken;
    using pe::fuzz::Escaped;

    const pe::ColumnType type = pe::ColumnTypeFromDeclaredType(declared, option);
    // The range is tested before the kind is used to look up a name.
    if (static_cast<std::size_t>(type.kind) >= pe::kColumnKindCount)
        Broken("no kind for " + Escaped(declared));
    const char* name = pe::ColumnKindName(type.kind);
    if (name == nullptr || *name == '\0')
        Broken("no kind for " + Escaped(declared));
    if (type.length < 0)
        Broken("negative length for " + Escaped(declared));
    if (type.kind == ColumnKind::String && type.length == 0)
        Broken("a String without a length for " + Escaped(declared));

    for (const std::string& variant : {Upper(declared), Lower(declared)}) {
        const pe::ColumnType other = pe::ColumnTypeFromDeclaredType(variant, option);
        if (other.kind != type.kind || other.length != type.length)
            Broken("letter case changes the kind: " + Escaped(declared) + " gives " + Describe(type) + ", " +
                   Escaped(variant) + " gives " + Describe(other));
    }

    // The rules above know capitals only. Reading the upper-case form is fair because the loop has
    // just compared both case variants with the original.
    const Declared split = Split(Upper(declared));
    pe::ColumnType expected{ExpectedKind(split), split.length};
    // A first byte of 210 makes the option 11, so plain "VARCHAR" must come back as String with
    // length 11. With option 0 it must be AsciiStream with length 0. "VARCHAR(20)" keeps its own
    // 20 either way.
    if (expected.kind == ColumnKind::String && expected.length <= 0) {
        if (option > 0)
            expected.length = option;
        else
            expected.kind = ColumnKind::AsciiStream;
    }
    // The length counts for every kind, not just String: "DATE(3)" must give Date with length 3.
    if (expected.kind != type.kind || expected.length != type.length)
        Broken("kind of " + Escaped(declared) + " with option " + std::to_string(option) + ": got " +
               Describe(type) + ", the rules give " + Describe(expected));
    return 0;
}
