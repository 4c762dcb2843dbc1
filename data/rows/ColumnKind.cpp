/*
 * Derives a column's kind and length from its declared type. The text is upper-cased, a
 * well-formed length in parentheses is cut off, and the remaining name goes through an ordered
 * series of tests in which the first match wins. The length then helps choose among the INT kinds
 * and settles whether a string stays a string or becomes a stream. Compile-time checks tie the
 * kinds' table to the enum that indexes it.
 */
#include "data/rows/ColumnKind.h"

#include "data/base/AsciiChar.h"

#include <climits>

namespace pe {

namespace {

// Every kind has its row, at its own place.
constexpr bool RowsInKindOrder()
{
    for (std::size_t i = 0; i < kColumnKindCount; ++i)
        if (static_cast<std::size_t>(kColumnKindTraits[i].kind) != i)
            return false;
    return true;
}
// BinaryStream must stay the last enumerator: the table's size is checked against its value, and
// TraitsOf indexes the table without a bounds check.
static_assert(kColumnKindCount == static_cast<std::size_t>(ColumnKind::BinaryStream) + 1);
static_assert(RowsInKindOrder(), "the rows of the kinds' table are in the order of ColumnKind");

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// Reads "(n)" or "(n,m)" after the name, with blanks allowed before the
// comma and before the closing parenthesis. Returns false for any other form.
bool ParseLength(std::string_view text, int& length)
{
    std::size_t pos = 0;
    if (pos >= text.size() || text[pos] != '(')
        return false;
    ++pos;
    auto readNumber = [&](long long& value) {
        if (pos >= text.size() || !IsAsciiDigit(text[pos]))
            return false;
        value = 0;
        while (pos < text.size() && IsAsciiDigit(text[pos])) {
            // Once value reaches INT_MAX, further digits are consumed but not added, so the long
            // long cannot overflow however many there are.
            if (value < INT_MAX)
                value = value * 10 + (text[pos] - '0');
            ++pos;
        }
        return true;
    };
    auto skipBlanks = [&] {
        while (pos < text.size() && IsTypeNameBlank(text[pos]))
            ++pos;
    };
    long long first = 0;
    if (!readNumber(first))
        return false;
    skipBlanks();
    if (pos < text.size() && text[pos] == ',') {
        ++pos;
        // The second number is checked for form only: "DECIMAL(10,2)" gives length 10.
        long long second = 0;
        if (!readNumber(second))
            return false;
        skipBlanks();
    }
    if (pos >= text.size() || text[pos] != ')' || pos + 1 != text.size())
        return false;
    length = first > INT_MAX ? INT_MAX : static_cast<int>(first);
    return true;
}

ColumnKind KindOfName(std::string_view name, int length)
{
    const bool hasInt = Contains(name, "INT");
    if (name.empty())
        return ColumnKind::String;
    if (StartsWith(name, "BOOL"))
        return ColumnKind::Boolean;
    if (hasInt && StartsWith(name, "TINY"))
        return ColumnKind::Short;
    if (hasInt && StartsWith(name, "SMALL"))
        return ColumnKind::Small;
    if ((hasInt && StartsWith(name, "BIG")) || name == "INTEGER")
        return ColumnKind::Long;
    // INT anywhere in the name ends the search here, sized by the length: "INT" is Integer,
    // "INT(2)" Byte, "INT(4)" Small, "INT(11)" Long. "INTEGER" was taken above, whatever its
    // length.
    if (hasInt) {
        if (length <= 0)
            return ColumnKind::Integer;
        if (length <= 2)
            return ColumnKind::Byte;
        if (length <= 4)
            return ColumnKind::Small;
        if (length <= 9)
            return ColumnKind::Integer;
        return ColumnKind::Long;
    }
    if (StartsWith(name, "REAL") || StartsWith(name, "FLOAT") || name == "NUMERIC" || name == "DECIMAL" ||
        name == "NUMBER" || StartsWith(name, "DOUB"))
        return ColumnKind::Double;
    if (EndsWith(name, "MONEY"))
        return ColumnKind::Currency;
    // Must come before the plain CHAR test, which would make "LONGVARCHAR" a String.
    if (Contains(name, "CHAR") && StartsWith(name, "LONG"))
        return ColumnKind::AsciiStream;
    if (Contains(name, "CHAR"))
        return ColumnKind::String;
    if (EndsWith(name, "BINARY"))
        return ColumnKind::Bytes;
    if (name == "DATE")
        return ColumnKind::Date;
    if (name == "TIME")
        return ColumnKind::Time;
    if (name == "TIMESTAMP" || name == "DATETIME")
        return ColumnKind::Timestamp;
    if (Contains(name, "BLOB"))
        return ColumnKind::BinaryStream;
    if (Contains(name, "CLOB") || Contains(name, "TEXT"))
        return ColumnKind::AsciiStream;
    return ColumnKind::String;
}

}  // namespace

ColumnType ColumnTypeFromDeclaredType(std::string_view declaredType, int undefinedVarcharLength)
{
    std::string name(declaredType);
    for (char& c : name)
        c = AsciiUpper(c);

    int length = 0;
    const std::size_t paren = name.find('(');
    if (paren != std::string::npos) {
        int parsed = 0;
        // Parentheses in any other form leave the name whole and the length 0: "VARCHAR(MAX)"
        // still matches by its CHAR, but an exact test such as the one for "DECIMAL" would not.
        if (ParseLength(std::string_view(name).substr(paren), parsed)) {
            length = parsed;
            std::size_t end = paren;
            while (end > 0 && IsTypeNameBlank(name[end - 1]))
                --end;
            name.resize(end);
        }
    }

    ColumnType type;
    type.kind = KindOfName(name, length);
    type.length = length;
    // A written length of 0 counts as none. With undefinedVarcharLength 255, "VARCHAR" is a String
    // of 255; with 0 it is an AsciiStream. An empty or unrecognised name without a length takes
    // the same path.
    if (type.kind == ColumnKind::String && type.length <= 0) {
        if (undefinedVarcharLength > 0)
            type.length = undefinedVarcharLength;
        else
            type.kind = ColumnKind::AsciiStream;
    }
    return type;
}

}  // namespace pe
