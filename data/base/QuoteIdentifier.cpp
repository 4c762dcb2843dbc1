/*
 * Writes names and texts so that SQL reads them back as one name or one literal. A name stays bare
 * only if its characters allow it and it is not in the keyword table; otherwise it goes through
 * the same enclosing helper as a text, with a different quote character.
 */
#include "data/base/QuoteIdentifier.h"

#include "data/base/AsciiChar.h"

#include <algorithm>
#include <array>

namespace pe {

namespace {

// SQLite's keywords, lower case, sorted. A name equal to one of them is
// quoted even when it is made of lower-case letters only.
// clang-format off
constexpr std::array<std::string_view, 147> kSqlKeywords = {
    "abort", "action", "add", "after", "all", "alter", "always", "analyze", "and", "as", "asc", "attach",
    "autoincrement", "before", "begin", "between", "by", "cascade", "case", "cast", "check", "collate",
    "column", "commit", "conflict", "constraint", "create", "cross", "current", "current_date",
    "current_time", "current_timestamp", "database", "default", "deferrable", "deferred", "delete", "desc",
    "detach", "distinct", "do", "drop", "each", "else", "end", "escape", "except", "exclude", "exclusive",
    "exists", "explain", "fail", "filter", "first", "following", "for", "foreign", "from", "full",
    "generated", "glob", "group", "groups", "having", "if", "ignore", "immediate", "in", "index", "indexed",
    "initially", "inner", "insert", "instead", "intersect", "into", "is", "isnull", "join", "key", "last",
    "left", "like", "limit", "match", "materialized", "natural", "no", "not", "nothing", "notnull", "null",
    "nulls", "of", "offset", "on", "or", "order", "others", "outer", "over", "partition", "plan", "pragma",
    "preceding", "primary", "query", "raise", "range", "recursive", "references", "regexp", "reindex",
    "release", "rename", "replace", "restrict", "returning", "right", "rollback", "row", "rows", "savepoint",
    "select", "set", "table", "temp", "temporary", "then", "ties", "to", "transaction", "trigger",
    "unbounded", "union", "unique", "update", "using", "vacuum", "values", "view", "virtual", "when",
    "where", "window", "with", "without"};
// clang-format on

static_assert(std::is_sorted(kSqlKeywords.begin(), kSqlKeywords.end()));

// The text between two quote characters, each quote character inside it
// doubled: SQL's one way of writing a name or a text literal.
std::string Enclosed(std::string_view text, char quote)
{
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += quote;
    for (char c : text) {
        // The name a"b comes out as "a""b"; left single, the inner quote would end the name early.
        if (c == quote)
            quoted += quote;
        quoted += c;
    }
    quoted += quote;
    return quoted;
}

}  // namespace

bool IsSqlKeyword(std::string_view name) noexcept
{
    // The binary search relies on the sorted order asserted above and compares bytes exactly, so
    // "SELECT" is not found; QuoteIdentifier has already chosen quotes for it because of its
    // capitals.
    return std::binary_search(kSqlKeywords.begin(), kSqlKeywords.end(), name);
}

std::string QuoteIdentifier(std::string_view name)
{
    // The empty test comes first because front() needs at least one character; an empty name ends
    // up as two double quotes.
    bool quote = name.empty() || IsAsciiDigit(name.front());
    for (char c : name) {
        if (!(IsAsciiLower(c) || IsAsciiDigit(c) || c == '_')) {
            quote = true;
            break;
        }
    }
    // A word such as order passes the character test above, yet bare it would be read as SQL
    // syntax.
    if (!quote && IsSqlKeyword(name))
        quote = true;
    if (!quote)
        return std::string(name);
    return Enclosed(name, '"');
}

std::string QuoteText(std::string_view text)
{
    return Enclosed(text, '\'');
}

}  // namespace pe
