// Declared defaults: the values a new row takes in the columns it leaves
// NULL, from the DEFAULT clauses of the table definition.
#pragma once

#include "data/rows/ColumnKind.h"
#include "data/rows/RowStore.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pe {

class TZConnection;

// A column of a new row that is NULL and has a declared default.
struct DefaultColumn {
    ColumnKind kind;
    std::string_view declared;  // dflt_value as declared
};

// The values of the declared defaults, one per entry, in the form of each
// column: a bare word is its own text; every other default is computed by
// one query (ReadDefaultValues), run only when there is such a default.
// Empty where a bare word cannot be held by its column; NULL where a
// computed value cannot.
std::vector<std::optional<OwnedCell>> DeclaredDefaults(TZConnection& connection,
                                                       const std::vector<DefaultColumn>& columns);

// The defaults query of an insert: runs sql ("SELECT " and the declared
// default texts) when it compiles to exactly one read-only statement with
// nothing after it and with one result column per entry of kinds. The values
// of its first row come back converted into the kinds; a value a kind cannot
// hold comes back NULL. A text that does not compile, or is not such a
// statement, throws EZSQLException "SQL Error: %s" before anything runs, as
// does an engine error while the query runs.
std::vector<OwnedCell> ReadDefaultValues(TZConnection& connection, const std::string& sql,
                                         const std::vector<ColumnKind>& kinds);

// A declared default written as a bare word: an identifier, plain or quoted,
// which the engine stores as its text (DEFAULT hello stores 'hello'). Gives
// that text; nothing for any other default (NULL, TRUE, FALSE and the
// CURRENT_ words are values, not words).
std::optional<std::string> BareWordDefault(std::string_view declared);

}  // namespace pe
