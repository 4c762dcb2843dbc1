// The one quoting rule for names and texts written into SQL: every table,
// database and column name, and the table name a PRAGMA takes as a text.
#pragma once

#include <string>
#include <string_view>

namespace pe {

// Quotes a table, database or column name for SQL text: names of lower-case
// ASCII letters, digits and underscores only (not starting with a digit, not
// an SQL keyword, not empty) stay bare; every other name is written between
// double quotes with inner double quotes doubled.
std::string QuoteIdentifier(std::string_view name);

// A text as an SQL string literal: between single quotes, inner single
// quotes doubled.
std::string QuoteText(std::string_view text);

// Whether the name is one of SQLite's keywords (lower case).
bool IsSqlKeyword(std::string_view name) noexcept;

}  // namespace pe
