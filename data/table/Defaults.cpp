#include "data/table/Defaults.h"

#include "data/base/AsciiChar.h"
#include "data/base/Exceptions.h"
#include "data/base/SameText.h"
#include "data/base/ValueConvert.h"
#include "data/engine/SqliteLibrary.h"
#include "data/engine/Statement.h"
#include "data/engine/TZConnection.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace pe {

namespace {

using Type = CellView::Type;

// One value of the defaults query as the engine gave it: its storage class
// and, for numbers, the engine's own text of it.
struct EngineValue {
    OwnedCell value;
    std::string text;            // INTEGER and REAL: the engine's text
    std::optional<double> real;  // TEXT: the engine's own reading of it as a real
};

// The value as its column holds it, or nothing when the column cannot hold
// it (a text that is no number in an integer column, and the like).
std::optional<OwnedCell> StoreInto(ColumnKind kind, const EngineValue& engine)
{
    const OwnedCell& in = engine.value;
    if (in.View().IsNull())
        return OwnedCell{};
    const ColumnKindTraits& traits = TraitsOf(kind);
    switch (traits.defaultStorage) {
    case DefaultStorage::Integer: {
        std::int64_t number;
        if (in.type == Type::Integer) {
            number = in.integer;
        } else if (in.type == Type::Real) {
            if (!std::isfinite(in.real) || in.real != std::trunc(in.real) ||
                in.real < -9223372036854775808.0 || in.real >= 9223372036854775808.0)
                return std::nullopt;
            number = static_cast<std::int64_t>(in.real);
        } else if (in.type == Type::Text) {
            std::optional<std::int64_t> parsed = IntegerFromWholeText(in.bytes);
            if (!parsed)
                return std::nullopt;
            number = *parsed;
        } else {
            return std::nullopt;
        }
        // The kind's range (a "Boolean" holds 0 and 1 only).
        if (number < traits.low || number > traits.high)
            return std::nullopt;
        return OwnedCell::Integer(number);
    }
    case DefaultStorage::Real:
        if (in.type == Type::Integer)
            return OwnedCell::Real(static_cast<double>(in.integer));
        if (in.type == Type::Real)
            return OwnedCell::Real(in.real);
        if (in.type == Type::Text) {
            // A text the column takes as a number is stored as the engine
            // reads it, which may be one step off the nearest double in the
            // last bit; RealFromWholeText decides only whether it is one.
            std::optional<double> parsed = RealFromWholeText(in.bytes);
            if (!parsed)
                return std::nullopt;
            return OwnedCell::Real(engine.real.value_or(*parsed));
        }
        return std::nullopt;
    case DefaultStorage::Text: {
        if (in.type == Type::Blob) {
            // A stream column holds the bytes of a BLOB exactly; the other
            // text kinds have no room for raw bytes.
            if (!traits.stream)
                return std::nullopt;
            return in;
        }
        std::string text = in.type == Type::Text ? in.bytes : engine.text;
        // Text is taken up to its first zero byte, as when rows are read.
        std::size_t zero = text.find('\0');
        if (zero != std::string::npos)
            text.resize(zero);
        return OwnedCell::Text(std::move(text));
    }
    case DefaultStorage::Bytes:
        return OwnedCell::Blob(in.type == Type::Integer || in.type == Type::Real ? engine.text : in.bytes);
    }
    return std::nullopt;
}

bool IsIdentifierStart(unsigned char c)
{
    return IsAsciiLetter(static_cast<char>(c)) || c == '_' || c >= 0x80;
}

bool IsIdentifierPart(unsigned char c)
{
    return IsIdentifierStart(c) || IsAsciiDigit(static_cast<char>(c)) || c == '$';
}

}  // namespace

std::optional<std::string> BareWordDefault(std::string_view declared)
{
    if (declared.empty())
        return std::nullopt;
    const char open = declared.front();
    const char close = open == '[' ? ']' : open;
    if ((open == '"' || open == '`' || open == '[') && declared.size() >= 2 && declared.back() == close) {
        // A quoted identifier: the quotes go, a doubled closing quote
        // stands for one (brackets double nothing).
        std::string word;
        for (std::size_t i = 1; i + 1 < declared.size(); ++i) {
            if (declared[i] == close) {
                if (close == ']' || i + 2 >= declared.size() || declared[i + 1] != close)
                    return std::nullopt;
                ++i;
            }
            word += declared[i];
        }
        return word;
    }
    if (!IsIdentifierStart(static_cast<unsigned char>(open)))
        return std::nullopt;
    for (char c : declared)
        if (!IsIdentifierPart(static_cast<unsigned char>(c)))
            return std::nullopt;
    for (std::string_view value :
         {"null", "true", "false", "current_date", "current_time", "current_timestamp"})
        if (SameTextIgnoringCase(declared, value))
            return std::nullopt;
    return std::string(declared);
}

std::vector<OwnedCell> ReadDefaultValues(TZConnection& connection, const std::string& sql,
                                         const std::vector<ColumnKind>& kinds)
{
    if (!connection.Capabilities().computesDefaults)
        throw EZSQLException::LacksWriteFunctions();
    Statement statement(connection, sql);  // a text that does not compile throws here
    // The default texts come from the table's definition; anything but one
    // read-only query of one value per column is not run.
    if (statement.Empty() || statement.TailHoldsMore() || !statement.IsReadOnly() ||
        statement.ColumnCount() != static_cast<int>(kinds.size()))
        connection.RefuseStatement();

    std::vector<OwnedCell> values(kinds.size());
    if (!statement.Step())
        return values;
    // The first row's values; the statement is finalized, with its read,
    // when the function returns.
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const ColumnValue value = statement.Value(static_cast<int>(i));
        EngineValue engine;
        switch (value.Class()) {
        case StorageClass::Integer:
            engine.value = OwnedCell::Integer(value.Integer());
            engine.text = value.Text();
            break;
        case StorageClass::Real:
            engine.value = OwnedCell::Real(value.Real());
            engine.text = value.Text();
            break;
        case StorageClass::Text:
            engine.value = OwnedCell::Text(std::string(value.Text()));
            engine.real = value.Real();  // after the text: it converts the value in the engine
            break;
        case StorageClass::Blob:
            engine.value = OwnedCell::Blob(std::string(value.Blob()));
            break;
        case StorageClass::Null:
            break;
        }
        if (std::optional<OwnedCell> stored = StoreInto(kinds[i], engine))
            values[i] = std::move(*stored);
    }
    return values;
}

std::vector<std::optional<OwnedCell>> DeclaredDefaults(TZConnection& connection,
                                                       const std::vector<DefaultColumn>& columns)
{
    std::vector<std::optional<OwnedCell>> values(columns.size());
    std::vector<std::size_t> computed;
    std::vector<ColumnKind> kinds;
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const DefaultColumn& column = columns[i];
        if (std::optional<std::string> word = BareWordDefault(column.declared)) {
            EngineValue engine;
            engine.value = OwnedCell::Text(std::move(*word));
            values[i] = StoreInto(column.kind, engine);
            continue;
        }
        if (!computed.empty())
            sql += ',';
        sql += column.declared;
        // A default may end in a line comment ("1 -- note"): the line ends
        // there, so that the comment cannot swallow the defaults after it.
        if (column.declared.find("--") != std::string_view::npos)
            sql += '\n';
        computed.push_back(i);
        kinds.push_back(column.kind);
    }
    if (!computed.empty()) {
        std::vector<OwnedCell> read = ReadDefaultValues(connection, sql, kinds);
        for (std::size_t n = 0; n < computed.size(); ++n)
            values[computed[n]] = std::move(read[n]);
    }
    return values;
}

}  // namespace pe
