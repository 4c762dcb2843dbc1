#include "WriteBack.h"

#include "Exceptions.h"
#include "SqliteApi.h"
#include "Statement.h"
#include "TZConnection.h"
#include "ValueConvert.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <map>
#include <optional>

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

bool IsSqlKeyword(std::string_view name)
{
    return std::binary_search(kSqlKeywords.begin(), kSqlKeywords.end(), name);
}

// The savepoint that encloses every write. Its name is a bare identifier.
constexpr const char* kSavepoint = "SAVEPOINT writeback";
constexpr const char* kRelease = "RELEASE writeback";
constexpr const char* kRollbackTo = "ROLLBACK TO writeback";
// Sent only when the savepoint cannot be released after a failure, so that
// no transaction stays open behind the user's back.
constexpr const char* kRollback = "ROLLBACK";

bool StepPassed(int rc)
{
    return rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE;
}

std::string RowCountMessage(long long count)
{
    return std::to_string(count) + " record(s) updated. Only one record should have been updated.";
}

std::string ToUpperTrimmed(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    std::string upper(text.substr(begin, end - begin));
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

bool OnlyBlanks(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

// A whole number written as the whole text (blanks around it allowed):
// decimal, or hexadecimal after "$" or "0x", with an optional sign.
std::optional<std::int64_t> ParseWholeNumber(std::string_view text)
{
    std::size_t i = 0;
    std::size_t n = text.size();
    while (i < n && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    while (n > i && std::isspace(static_cast<unsigned char>(text[n - 1])))
        --n;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= n)
        return std::nullopt;
    unsigned long long magnitude = 0;
    const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
    for (; i < n; ++i) {
        int digit;
        char c = text[i];
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        if (magnitude >
            (limit - static_cast<unsigned long long>(digit)) / static_cast<unsigned long long>(base))
            return std::nullopt;
        magnitude =
            magnitude * static_cast<unsigned long long>(base) + static_cast<unsigned long long>(digit);
    }
    if (negative)
        return magnitude == 9223372036854775808ULL ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    return static_cast<std::int64_t>(magnitude);
}

// The range an integer kind can hold.
std::pair<std::int64_t, std::int64_t> IntegerRange(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Byte:
        return {0, 255};
    case ColumnKind::Short:
        return {-128, 127};
    case ColumnKind::Word:
        return {0, 65535};
    case ColumnKind::Small:
        return {-32768, 32767};
    case ColumnKind::LongWord:
        return {0, 4294967295LL};
    case ColumnKind::Integer:
        return {INT32_MIN, INT32_MAX};
    case ColumnKind::ULong:
        return {0, INT64_MAX};
    default:
        return {INT64_MIN, INT64_MAX};
    }
}

bool IsFloatKind(ColumnKind kind)
{
    return kind == ColumnKind::Float || kind == ColumnKind::Double || kind == ColumnKind::Currency ||
           kind == ColumnKind::BigDecimal;
}

// Whether a default of the kind is stored as text.
bool IsTextDefaultKind(ColumnKind kind)
{
    return kind == ColumnKind::String || kind == ColumnKind::UnicodeString ||
           kind == ColumnKind::AsciiStream || kind == ColumnKind::UnicodeStream || kind == ColumnKind::GUID ||
           kind == ColumnKind::Date || kind == ColumnKind::Time || kind == ColumnKind::Timestamp;
}

using Type = CellView::Type;

// One value of the defaults query as the engine gave it: its storage class
// and, for numbers, the engine's own text of it.
struct EngineValue {
    OwnedCell value;
    std::string text;  // INTEGER and REAL: the engine's text
};

// The value as its column holds it, or nothing when the column cannot hold
// it (a text that is no number in an integer column, and the like).
std::optional<OwnedCell> StoreInto(ColumnKind kind, const EngineValue& engine)
{
    const OwnedCell& in = engine.value;
    if (in.View().IsNull())
        return OwnedCell{};
    if (IsIntegerKind(kind) || kind == ColumnKind::Boolean) {
        std::int64_t number;
        if (in.type == Type::Integer) {
            number = in.integer;
        } else if (in.type == Type::Real) {
            if (!std::isfinite(in.real) || in.real != std::trunc(in.real) ||
                in.real < -9223372036854775808.0 || in.real >= 9223372036854775808.0)
                return std::nullopt;
            number = static_cast<std::int64_t>(in.real);
        } else if (in.type == Type::Text) {
            std::optional<std::int64_t> parsed = ParseWholeNumber(in.bytes);
            if (!parsed)
                return std::nullopt;
            number = *parsed;
        } else {
            return std::nullopt;
        }
        if (kind == ColumnKind::Boolean) {
            if (number != 0 && number != 1)
                return std::nullopt;
        } else {
            auto [low, high] = IntegerRange(kind);
            if (number < low || number > high)
                return std::nullopt;
        }
        return OwnedCell::Integer(number);
    }
    if (IsFloatKind(kind)) {
        if (in.type == Type::Integer)
            return OwnedCell::Real(static_cast<double>(in.integer));
        if (in.type == Type::Real)
            return OwnedCell::Real(in.real);
        if (in.type == Type::Text) {
            std::optional<double> parsed = RealFromWholeText(in.bytes);
            if (!parsed)
                return std::nullopt;
            return OwnedCell::Real(*parsed);
        }
        return std::nullopt;
    }
    if (IsTextDefaultKind(kind)) {
        if (in.type == Type::Blob) {
            // A stream column holds the bytes of a BLOB exactly; the other
            // text kinds have no room for raw bytes.
            if (!IsStreamKind(kind))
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
    if (kind == ColumnKind::Bytes || kind == ColumnKind::BinaryStream)
        return OwnedCell::Blob(in.type == Type::Integer || in.type == Type::Real ? engine.text : in.bytes);
    return std::nullopt;
}

bool IsIdentifierStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

bool IsIdentifierPart(unsigned char c)
{
    return IsIdentifierStart(c) || (c >= '0' && c <= '9') || c == '$';
}

bool SameWordIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::string QuoteIdentifier(std::string_view name)
{
    bool quote = name.empty() || (name.front() >= '0' && name.front() <= '9');
    for (char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) {
            quote = true;
            break;
        }
    }
    if (!quote && IsSqlKeyword(name))
        quote = true;
    if (!quote)
        return std::string(name);
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted += '"';
    for (char c : name) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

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
        if (SameWordIgnoringCase(declared, value))
            return std::nullopt;
    return std::string(declared);
}

std::vector<OwnedCell> ReadDefaultValues(TZConnection& connection, const std::string& sql,
                                         const std::vector<ColumnKind>& kinds)
{
    const SqliteApi& api = connection.Api();
    if (!api.stmt_readonly || !api.column_count || !api.column_type || !api.column_int64 ||
        !api.column_double || !api.column_text || !api.column_blob || !api.column_bytes)
        throw EZSQLException("The loaded SQLite library lacks functions needed to write rows");
    std::string tail;
    Statement statement(connection, sql, &tail);  // a text that does not compile throws here
    sqlite3_stmt* stmt = statement.Get();
    // The default texts come from the table's definition; anything but one
    // read-only query of one value per column is not run.
    if (!stmt || !OnlyBlanks(tail) || !api.stmt_readonly(stmt) ||
        api.column_count(stmt) != static_cast<int>(kinds.size()))
        connection.Check(SQLITE_ERROR);

    int rc = api.step(stmt);
    std::vector<OwnedCell> values(kinds.size());
    if (rc == SQLITE_ROW) {
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            int column = static_cast<int>(i);
            EngineValue engine;
            switch (api.column_type(stmt, column)) {
            case SQLITE_INTEGER:
                engine.value = OwnedCell::Integer(api.column_int64(stmt, column));
                break;
            case SQLITE_FLOAT:
                engine.value = OwnedCell::Real(api.column_double(stmt, column));
                break;
            case SQLITE_TEXT:
                engine.value.type = Type::Text;
                break;
            case SQLITE_BLOB:
                engine.value.type = Type::Blob;
                break;
            default:
                break;
            }
            if (engine.value.type == Type::Blob) {
                const void* data = api.column_blob(stmt, column);
                engine.value.bytes.assign(static_cast<const char*>(data),
                                          data ? static_cast<std::size_t>(api.column_bytes(stmt, column))
                                               : 0);
            } else if (!engine.value.View().IsNull()) {
                const unsigned char* text = api.column_text(stmt, column);
                std::string bytes(reinterpret_cast<const char*>(text),
                                  text ? static_cast<std::size_t>(api.column_bytes(stmt, column)) : 0);
                if (engine.value.type == Type::Text)
                    engine.value.bytes = std::move(bytes);
                else
                    engine.text = std::move(bytes);
            }
            if (std::optional<OwnedCell> stored = StoreInto(kinds[i], engine))
                values[i] = std::move(*stored);
        }
    }
    api.reset(stmt);
    connection.Check(rc);
    return values;
}

struct WriteBack::Impl {
    TZConnection& connection;
    std::vector<ResultColumn> columns;
    std::string ownerName;

    // What the table definition says of a result column.
    struct ColumnInfo {
        bool writable = false;
        bool autoIncrement = false;   // pk 1 with an integer declared type
        bool soleIntegerKey = false;  // the one key column, declared INTEGER
        std::optional<std::string> defaultText;
    };

    // Formed at the first write.
    bool tableFormed = false;
    std::string databaseName;
    std::string tableName;
    std::string tableReference;
    std::vector<ColumnInfo> info;
    std::vector<std::size_t> insertColumns;

    // Formed at the first UPDATE or DELETE.
    bool keysFormed = false;
    std::vector<std::size_t> keyColumns;

    // Read at the first INSERT that leaves the key to the engine.
    std::optional<bool> keyIndexed;  // the table's primary key has an index of its own

    std::string insertSql;
    // Every statement prepared by the write-back, by its text.
    std::map<std::string, std::unique_ptr<Statement>, std::less<>> statements;

    Impl(TZConnection& c, std::vector<ResultColumn> cols, std::string owner)
        : connection(c), columns(std::move(cols)), ownerName(std::move(owner))
    {
    }

    const SqliteApi& Api() const { return connection.Api(); }

    Statement& Prepared(const std::string& sql);
    void FormTable();
    void FormKeys();
    bool IsRowid(std::size_t column);
    std::string TablePragma(const char* name) const;
    void CheckWritable(const PendingRow& row) const;
    std::string WhereClause(const PendingRow& row, std::vector<CellView>& parameters) const;
    void Bind(Statement& statement, const std::vector<CellView>& parameters);
    void Execute(Statement& statement, const std::vector<CellView>& parameters);
    int StepOnce(Statement& statement) noexcept;
    void RollBack(bool startedInAutocommit) noexcept;
    void CheckRowSize(const PendingRow& row) const;
};

Statement& WriteBack::Impl::Prepared(const std::string& sql)
{
    auto it = statements.find(sql);
    if (it != statements.end() && it->second->Get())
        return *it->second;
    auto statement = std::make_unique<Statement>(connection, sql);
    Statement& result = *statement;
    statements[sql] = std::move(statement);
    return result;
}

void WriteBack::Impl::CheckRowSize(const PendingRow& row) const
{
    if (static_cast<std::size_t>(row.ColumnCount()) != columns.size())
        throw EDatabaseError("The row has " + std::to_string(row.ColumnCount()) + " values for " +
                             std::to_string(columns.size()) + " columns");
}

// "PRAGMA main." + name + "('table')", the table name between single quotes.
std::string WriteBack::Impl::TablePragma(const char* name) const
{
    std::string escapedTable;
    for (char c : tableName) {
        escapedTable += c;
        if (c == '\'')
            escapedTable += '\'';
    }
    return "PRAGMA " + (databaseName.empty() ? std::string() : QuoteIdentifier(databaseName) + ".") + name +
           "('" + escapedTable + "')";
}

// The table reference from the result columns and the table's definition.
void WriteBack::Impl::FormTable()
{
    if (tableFormed)
        return;
    std::string reference;
    std::string database;
    std::string table;
    for (const ResultColumn& column : columns) {
        if (column.tableName.empty())
            continue;
        std::string candidate =
            (column.databaseName.empty() ? std::string() : QuoteIdentifier(column.databaseName) + ".") +
            QuoteIdentifier(column.tableName);
        if (reference.empty()) {
            reference = std::move(candidate);
            database = column.databaseName;
            table = column.tableName;
        } else if (candidate != reference) {
            throw EZSQLException("Cannot update a complex query with more then one table");
        }
    }
    if (reference.empty())
        throw EZSQLException("Cannot update this query type");
    const SqliteApi& api = Api();
    if (!api.bind_null || !api.bind_int64 || !api.bind_double || !api.bind_text || !api.bind_blob ||
        !api.changes || !api.column_count || !api.column_text || !api.column_int64 || !api.column_type)
        throw EZSQLException("The loaded SQLite library lacks functions needed to write rows");

    const std::vector<TableColumnInfo>& definition = connection.TableInfo(database, table);
    int primaryKeyColumns = 0;
    for (const TableColumnInfo& row : definition)
        if (row.pk != 0)
            ++primaryKeyColumns;

    std::vector<ColumnInfo> infos(columns.size());
    std::vector<std::size_t> inserts;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ResultColumn& column = columns[i];
        if (column.tableName.empty() || column.originName.empty())
            continue;
        auto row = std::find_if(definition.begin(), definition.end(),
                                [&](const TableColumnInfo& r) { return r.name == column.originName; });
        if (row == definition.end())
            continue;
        ColumnInfo& info = infos[i];
        info.writable = true;
        info.autoIncrement =
            row->pk == 1 && IsIntegerKind(ColumnTypeFromDeclaredType(row->declaredType).kind);
        info.soleIntegerKey =
            row->pk == 1 && primaryKeyColumns == 1 && ToUpperTrimmed(row->declaredType) == "INTEGER";
        info.defaultText = row->defaultText;
        inserts.push_back(i);
    }

    databaseName = std::move(database);
    tableName = std::move(table);
    tableReference = std::move(reference);
    info = std::move(infos);
    insertColumns = std::move(inserts);
    tableFormed = true;
}

// Whether the column is the table's row id, by the engine's rule: the one
// key column of a rowid table, declared INTEGER, without an index of its own
// (INTEGER PRIMARY KEY DESC as a column constraint, and a WITHOUT ROWID
// table, keep one). Only then does the engine's new row id become its value.
bool WriteBack::Impl::IsRowid(std::size_t column)
{
    if (!info[column].soleIntegerKey)
        return false;
    if (!keyIndexed) {
        const SqliteApi& api = Api();
        Statement pragma(connection, TablePragma("index_list"));
        bool indexed = false;
        for (;;) {
            int rc = api.step(pragma.Get());
            if (rc != SQLITE_ROW) {
                api.reset(pragma.Get());
                connection.Check(rc);
                break;
            }
            const unsigned char* origin = api.column_text(pragma.Get(), 3);
            if (origin && std::string_view(reinterpret_cast<const char*>(origin)) == "pk")
                indexed = true;
        }
        keyIndexed = indexed;
    }
    return !*keyIndexed;
}

// The key columns: the primary key when every one of its columns is among
// the result columns, else the columns fit for a WHERE clause.
void WriteBack::Impl::FormKeys()
{
    FormTable();
    if (keysFormed)
        return;
    const SqliteApi& api = Api();

    std::string sql = TablePragma(" table_info");
    std::vector<std::string> primaryKey;
    {
        Statement pragma(connection, sql);
        for (;;) {
            int rc = api.step(pragma.Get());
            if (rc != SQLITE_ROW) {
                api.reset(pragma.Get());
                connection.Check(rc);
                break;
            }
            if (api.column_int64(pragma.Get(), 5) != 0) {
                const unsigned char* name = api.column_text(pragma.Get(), 1);
                primaryKey.emplace_back(name ? reinterpret_cast<const char*>(name) : "");
            }
        }
    }

    std::vector<std::size_t> keys;
    bool allFound = !primaryKey.empty();
    for (const std::string& name : primaryKey) {
        auto it = std::find_if(columns.begin(), columns.end(), [&](const ResultColumn& c) {
            return c.originName == name && c.tableName == tableName;
        });
        if (it == columns.end()) {
            allFound = false;
            break;
        }
        keys.push_back(static_cast<std::size_t>(it - columns.begin()));
    }
    if (!allFound) {
        keys.clear();
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const ResultColumn& c = columns[i];
            ColumnKind kind = c.type.kind;
            if (c.tableName.empty() || c.originName.empty() || IsStreamKind(kind) ||
                kind == ColumnKind::Unknown)
                continue;
            keys.push_back(i);
        }
        if (keys.empty())
            for (std::size_t i = 0; i < columns.size(); ++i)
                keys.push_back(i);
    }
    keyColumns = std::move(keys);
    keysFormed = true;
}

// A changed value of a column the table cannot store (a generated column,
// an expression of the query) is refused, never dropped.
void WriteBack::Impl::CheckWritable(const PendingRow& row) const
{
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (info[i].writable || !row.Changed(static_cast<int>(i)))
            continue;
        const ResultColumn& column = columns[i];
        const std::string& name = column.originName.empty() ? column.label : column.originName;
        throw EDatabaseError::ForComponent(ownerName, "Column \"" + name + "\" cannot be changed");
    }
}

// The row is found by its key values exactly as they were read.
std::string WriteBack::Impl::WhereClause(const PendingRow& row, std::vector<CellView>& parameters) const
{
    std::string where = " WHERE ";
    bool first = true;
    for (std::size_t key : keyColumns) {
        if (!first)
            where += " AND ";
        first = false;
        const ResultColumn& column = columns[key];
        where += QuoteIdentifier(column.originName.empty() ? column.label : column.originName);
        const CellView stored = row.Stored(static_cast<int>(key));
        if (stored.IsNull()) {
            where += " IS NULL";
        } else {
            where += "=?";
            parameters.push_back(stored);
        }
    }
    return where;
}

// Binds each value by its storage class. The bytes stay alive in the
// caller's row while the statement runs, and the bindings are cleared
// before the next run.
void WriteBack::Impl::Bind(Statement& statement, const std::vector<CellView>& parameters)
{
    const SqliteApi& api = Api();
    sqlite3_stmt* stmt = statement.Get();
    if (api.clear_bindings)
        connection.Check(api.clear_bindings(stmt));
    int index = 0;
    for (const CellView& value : parameters) {
        ++index;
        int rc = SQLITE_OK;
        // An empty text or BLOB is a value, not NULL: never a null pointer.
        const char* bytes = value.bytes.data() ? value.bytes.data() : "";
        const bool tooBig = value.bytes.size() > static_cast<std::size_t>(INT_MAX);
        switch (value.type) {
        case Type::Null:
            rc = api.bind_null(stmt, index);
            break;
        case Type::Integer:
            rc = api.bind_int64(stmt, index, value.integer);
            break;
        case Type::Real:
            rc = api.bind_double(stmt, index, value.real);
            break;
        case Type::Text:
            rc = tooBig
                     ? SQLITE_TOOBIG
                     : api.bind_text(stmt, index, bytes, static_cast<int>(value.bytes.size()), SQLITE_STATIC);
            break;
        case Type::Blob:
            rc = tooBig
                     ? SQLITE_TOOBIG
                     : api.bind_blob(stmt, index, bytes, static_cast<int>(value.bytes.size()), SQLITE_STATIC);
            break;
        }
        connection.Check(rc);
    }
}

int WriteBack::Impl::StepOnce(Statement& statement) noexcept
{
    const SqliteApi& api = Api();
    int rc = api.step(statement.Get());
    api.reset(statement.Get());
    return rc;
}

// Undoes whatever the enclosed write did and ends the savepoint. When the
// savepoint cannot be released (another process holds the file), the whole
// transaction is rolled back so that nothing stays open.
void WriteBack::Impl::RollBack(bool startedInAutocommit) noexcept
{
    const SqliteApi& api = Api();
    bool released = false;
    try {
        StepOnce(Prepared(kRollbackTo));
        released = StepPassed(StepOnce(Prepared(kRelease)));
    } catch (const std::exception&) {
    }
    bool open = !released || (api.get_autocommit && api.get_autocommit(connection.Handle()) == 0);
    if (open && startedInAutocommit) {
        try {
            StepOnce(Prepared(kRollback));
        } catch (const std::exception&) {
        }
    }
}

// Runs a write inside the savepoint and keeps its effect only when it
// changed exactly one row; otherwise, and on any engine error, the file is
// left as it was and the error is thrown.
void WriteBack::Impl::Execute(Statement& statement, const std::vector<CellView>& parameters)
{
    const SqliteApi& api = Api();
    sqlite3* handle = connection.Handle();
    // Every statement the write needs is prepared before anything changes,
    // so that undoing it cannot fail for want of a statement.
    Statement& savepoint = Prepared(kSavepoint);
    Statement& release = Prepared(kRelease);
    Prepared(kRollbackTo);
    Bind(statement, parameters);

    bool startedInAutocommit = !api.get_autocommit || api.get_autocommit(handle) != 0;
    int rc = StepOnce(savepoint);
    connection.Check(rc);

    rc = api.step(statement.Get());
    long long changes = StepPassed(rc) ? api.changes(handle) : 0;
    api.reset(statement.Get());

    if (StepPassed(rc) && changes == 1) {
        // A RELEASE that fails (SQLITE_BUSY while another process reads the
        // file) leaves the transaction open: it is rolled back and the write
        // fails, as the same statement would have failed on its own.
        int released = StepOnce(release);
        if (StepPassed(released))
            return;
        RollBack(startedInAutocommit);
        connection.Check(released);
    }
    RollBack(startedInAutocommit);
    connection.Check(rc);
    throw EZSQLException(RowCountMessage(changes));
}

WriteBack::WriteBack(TZConnection& connection, std::vector<ResultColumn> columns, std::string ownerName)
    : impl_(std::make_unique<Impl>(connection, std::move(columns), std::move(ownerName)))
{
}

WriteBack::~WriteBack() = default;

bool WriteBack::Update(const PendingRow& row)
{
    Impl& d = *impl_;
    d.CheckRowSize(row);
    std::vector<std::size_t> set;
    for (std::size_t i = 0; i < d.columns.size(); ++i)
        if (row.Changed(static_cast<int>(i)))
            set.push_back(i);
    if (set.empty())
        return false;

    d.FormTable();
    d.CheckWritable(row);
    d.FormKeys();

    // OR ABORT: a conflict clause of the table (ON CONFLICT REPLACE) must not
    // delete another row behind the one-row check.
    std::vector<CellView> parameters;
    std::string sql = "UPDATE OR ABORT " + d.tableReference + " SET ";
    for (std::size_t n = 0; n < set.size(); ++n) {
        if (n > 0)
            sql += ',';
        sql += QuoteIdentifier(d.columns[set[n]].originName);
        sql += "=?";
        parameters.push_back(row.Value(static_cast<int>(set[n])));
    }
    sql += d.WhereClause(row, parameters);
    d.Execute(d.Prepared(sql), parameters);
    return true;
}

void WriteBack::Insert(PendingRow& row)
{
    Impl& d = *impl_;
    d.CheckRowSize(row);
    d.FormTable();
    d.CheckWritable(row);
    const std::size_t count = d.columns.size();
    // Values found here (defaults, the engine's key) go into the row only
    // once the row is written.
    std::vector<std::optional<OwnedCell>> found(count);

    // Declared defaults of the columns left NULL: a bare word is its own
    // text; the others are computed by one query.
    std::vector<std::size_t> computed;
    std::string defaultsSql = "SELECT ";
    for (std::size_t i = 0; i < count; ++i) {
        const int c = static_cast<int>(i);
        if (!row.Value(c).IsNull() || d.columns[i].tableName.empty() || !d.info[i].defaultText)
            continue;
        const std::string& text = *d.info[i].defaultText;
        if (std::optional<std::string> word = BareWordDefault(text)) {
            EngineValue engine;
            engine.value = OwnedCell::Text(std::move(*word));
            if (std::optional<OwnedCell> stored = StoreInto(d.columns[i].type.kind, engine))
                found[i] = std::move(*stored);
            continue;
        }
        if (!computed.empty())
            defaultsSql += ',';
        defaultsSql += text;
        // A default may end in a line comment ("1 -- note"): the line ends
        // there, so that the comment cannot swallow the defaults after it.
        if (text.find("--") != std::string::npos)
            defaultsSql += '\n';
        computed.push_back(i);
    }
    if (!computed.empty()) {
        std::vector<ColumnKind> kinds;
        for (std::size_t i : computed)
            kinds.push_back(d.columns[i].type.kind);
        std::vector<OwnedCell> values = ReadDefaultValues(d.connection, defaultsSql, kinds);
        for (std::size_t n = 0; n < computed.size(); ++n)
            found[computed[n]] = std::move(values[n]);
    }

    // The column whose NULL or 0 asks the engine for the key.
    std::optional<std::size_t> keyColumn;
    for (std::size_t i = 0; i < count; ++i) {
        ColumnKind kind = d.columns[i].type.kind;
        if (!d.info[i].autoIncrement || !IsIntegerKind(kind) || kind == ColumnKind::Word)
            continue;
        const CellView value = found[i] ? found[i]->View() : row.Value(static_cast<int>(i));
        const bool unset = value.IsNull() || (value.type == Type::Integer && value.integer == 0);
        if (unset && d.IsRowid(i) && d.Api().last_insert_rowid)
            keyColumn = i;
        break;
    }

    if (d.insertSql.empty()) {
        std::string names;
        std::string marks;
        for (std::size_t i : d.insertColumns) {
            if (!names.empty()) {
                names += ',';
                marks += ',';
            }
            names += QuoteIdentifier(d.columns[i].originName);
            marks += '?';
        }
        d.insertSql = "INSERT OR ABORT INTO " + d.tableReference + " (" + names + ") VALUES (" + marks + ")";
    }
    std::vector<CellView> parameters;
    for (std::size_t i : d.insertColumns)
        parameters.push_back(found[i] ? found[i]->View() : row.Value(static_cast<int>(i)));
    d.Execute(d.Prepared(d.insertSql), parameters);

    if (keyColumn)
        found[*keyColumn] = OwnedCell::Integer(d.Api().last_insert_rowid(d.connection.Handle()));
    for (std::size_t i = 0; i < count; ++i)
        if (found[i])
            row.Set(static_cast<int>(i), std::move(*found[i]));
}

void WriteBack::Delete(const PendingRow& row)
{
    Impl& d = *impl_;
    d.CheckRowSize(row);
    d.FormKeys();
    std::vector<CellView> parameters;
    std::string sql = "DELETE FROM " + d.tableReference + d.WhereClause(row, parameters);
    d.Execute(d.Prepared(sql), parameters);
}

}  // namespace pe
