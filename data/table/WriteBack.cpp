#include "data/table/WriteBack.h"

#include "data/base/Exceptions.h"
#include "data/base/QuoteIdentifier.h"
#include "data/engine/SqliteApi.h"
#include "data/engine/SqliteLibrary.h"
#include "data/engine/Statement.h"
#include "data/engine/TZConnection.h"
#include "data/engine/TableInfo.h"
#include "data/table/Defaults.h"

#include <climits>
#include <cstdint>
#include <map>
#include <optional>

namespace pe {

namespace {

// The savepoint that encloses every write. Its name is a bare identifier.
constexpr const char* kSavepoint = "SAVEPOINT writeback";
constexpr const char* kRelease = "RELEASE writeback";
constexpr const char* kRollbackTo = "ROLLBACK TO writeback";
// Sent only when the savepoint cannot be released after a failure, so that
// no transaction stays open behind the user's back.
constexpr const char* kRollback = "ROLLBACK";

std::string RowCountMessage(long long count)
{
    return std::to_string(count) + " record(s) updated. Only one record should have been updated.";
}

using Type = CellView::Type;

std::string DefinitionChangedMessage(const std::string& table)
{
    return "Another program changed the database's table definitions after table \"" + table +
           "\" was read; nothing was written. Restart the program to edit the table as it is now";
}

}  // namespace

struct WriteBack::Impl {
    TZConnection& connection;
    std::vector<ResultColumn> columns;
    std::string ownerName;
    TableKey table;

    std::string insertSql;
    // Every statement prepared by the write-back, by its text.
    std::map<std::string, std::unique_ptr<Statement>, std::less<>> statements;

    Impl(TZConnection& c, std::vector<ResultColumn> cols, std::string owner)
        : connection(c), columns(std::move(cols)), ownerName(std::move(owner)), table(c, columns)
    {
    }

    const SqliteApi& Api() const { return connection.Api(); }
    const SqliteCapabilities& Can() const { return connection.Capabilities(); }

    Statement& Prepared(const std::string& sql);
    void CheckWritable(const PendingRow& row) const;
    std::string WhereClause(const PendingRow& row, std::vector<CellView>& parameters) const;
    void Bind(Statement& statement, const std::vector<CellView>& parameters);
    void Execute(const std::string& sql, const std::vector<CellView>& parameters);
    bool DefinitionIsCurrent(Statement& cookie);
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

// A changed value of a column the table cannot store (a generated column,
// an expression of the query) is refused, never dropped.
void WriteBack::Impl::CheckWritable(const PendingRow& row) const
{
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (table.Info(i).writable || !row.Changed(static_cast<int>(i)))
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
    for (std::size_t key : table.KeyColumns()) {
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
    if (Can().clearsBindings)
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

// Undoes whatever the enclosed write did and ends the savepoint. When the
// savepoint cannot be released (another process holds the file), the whole
// transaction is rolled back so that nothing stays open.
void WriteBack::Impl::RollBack(bool startedInAutocommit) noexcept
{
    bool released = false;
    try {
        Prepared(kRollbackTo).TryExecuteOnce();
        released = Passes(Prepared(kRelease).TryExecuteOnce());
    } catch (const std::exception&) {
    }
    bool open = !released || (Can().tellsAutocommit && Api().get_autocommit(connection.Handle()) == 0);
    if (open && startedInAutocommit) {
        try {
            Prepared(kRollback).TryExecuteOnce();
        } catch (const std::exception&) {
        }
    }
}

// Whether the file's schema cookie, read inside the savepoint, is still the
// one the table's definition was read under. The read takes the engine's
// read lock (or, with a write-ahead log, its snapshot) and the savepoint
// keeps it to the end: until then no other connection can commit a change
// of the definition that this write would not see, since the engine lets
// the write that follows go ahead only on the newest state of the file
// (another writer's commit waits for our lock to go, and a snapshot
// overtaken by another commit fails the write with SQLITE_BUSY).
bool WriteBack::Impl::DefinitionIsCurrent(Statement& cookie)
{
    if (!cookie.Step())
        throw EZSQLException("The database gave no schema version");
    const auto reset = cookie.ResetOnExit();
    return cookie.Value(0).Integer() == table.SchemaVersion();
}

// Runs a write inside the savepoint and keeps its effect only when it
// changed exactly one row; otherwise, and on any engine error, the file is
// left as it was and the error is thrown. Nothing is written when another
// program has changed the database's definitions since the table's was
// read: the keys, defaults and row-id rule of the write rest on it. The
// write is prepared only after that check, so that a table or column the
// other program removed is reported as the changed definition it is.
void WriteBack::Impl::Execute(const std::string& sql, const std::vector<CellView>& parameters)
{
    const SqliteApi& api = Api();
    sqlite3* handle = connection.Handle();
    // The statements that end the savepoint are prepared before anything
    // changes, so that undoing it cannot fail for want of a statement.
    Statement& savepoint = Prepared(kSavepoint);
    Statement& release = Prepared(kRelease);
    Prepared(kRollbackTo);
    Statement& cookie = Prepared(SchemaVersionText(table.DatabaseName()));

    bool startedInAutocommit = !Can().tellsAutocommit || api.get_autocommit(handle) != 0;
    savepoint.ExecuteOnce();

    Statement* write = nullptr;
    try {
        if (!DefinitionIsCurrent(cookie))
            throw EDatabaseError::ForComponent(ownerName, DefinitionChangedMessage(table.TableName()));
        write = &Prepared(sql);
        Bind(*write, parameters);
    } catch (...) {
        RollBack(startedInAutocommit);
        throw;
    }
    Statement& statement = *write;

    // The count of changed rows stays the engine's after the reset, until
    // the next write.
    const int rc = statement.TryExecuteOnce();
    const long long changes = Passes(rc) ? api.changes(handle) : 0;

    if (Passes(rc) && changes == 1) {
        // A RELEASE that fails (SQLITE_BUSY while another process reads the
        // file) leaves the transaction open: it is rolled back and the write
        // fails, as the same statement would have failed on its own.
        const int released = release.TryExecuteOnce();
        if (Passes(released))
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

    d.table.FormTable();
    d.CheckWritable(row);
    d.table.FormKeys();

    // OR ABORT: a conflict clause of the table (ON CONFLICT REPLACE) must not
    // delete another row behind the one-row check.
    std::vector<CellView> parameters;
    std::string sql = "UPDATE OR ABORT " + d.table.Reference() + " SET ";
    for (std::size_t n = 0; n < set.size(); ++n) {
        if (n > 0)
            sql += ',';
        sql += QuoteIdentifier(d.columns[set[n]].originName);
        sql += "=?";
        parameters.push_back(row.Value(static_cast<int>(set[n])));
    }
    sql += d.WhereClause(row, parameters);
    d.Execute(sql, parameters);
    return true;
}

void WriteBack::Insert(PendingRow& row)
{
    Impl& d = *impl_;
    d.CheckRowSize(row);
    d.table.FormTable();
    d.CheckWritable(row);
    const std::size_t count = d.columns.size();
    // Values found here (defaults, the engine's key) go into the row only
    // once the row is written.
    std::vector<std::optional<OwnedCell>> found(count);

    // Declared defaults of the columns left NULL.
    std::vector<std::size_t> defaulted;
    std::vector<DefaultColumn> defaults;
    for (std::size_t i = 0; i < count; ++i) {
        if (!row.Value(static_cast<int>(i)).IsNull() || d.columns[i].tableName.empty() ||
            !d.table.Info(i).defaultText)
            continue;
        defaulted.push_back(i);
        defaults.push_back({d.columns[i].type.kind, *d.table.Info(i).defaultText});
    }
    if (!defaults.empty()) {
        std::vector<std::optional<OwnedCell>> values = DeclaredDefaults(d.connection, defaults);
        for (std::size_t n = 0; n < defaulted.size(); ++n)
            found[defaulted[n]] = std::move(values[n]);
    }

    // The column whose NULL or 0 asks the engine for the key.
    std::optional<std::size_t> keyColumn;
    for (std::size_t i = 0; i < count; ++i) {
        if (!d.table.Info(i).autoIncrement || !TraitsOf(d.columns[i].type.kind).takesEngineKey)
            continue;
        const CellView value = found[i] ? found[i]->View() : row.Value(static_cast<int>(i));
        const bool unset = value.IsNull() || (value.type == Type::Integer && value.integer == 0);
        if (unset && d.table.IsRowid(i) && d.Can().tellsNewRowId)
            keyColumn = i;
        break;
    }

    if (d.insertSql.empty()) {
        std::string names;
        std::string marks;
        for (std::size_t i : d.table.InsertColumns()) {
            if (!names.empty()) {
                names += ',';
                marks += ',';
            }
            names += QuoteIdentifier(d.columns[i].originName);
            marks += '?';
        }
        d.insertSql =
            "INSERT OR ABORT INTO " + d.table.Reference() + " (" + names + ") VALUES (" + marks + ")";
    }
    std::vector<CellView> parameters;
    for (std::size_t i : d.table.InsertColumns())
        parameters.push_back(found[i] ? found[i]->View() : row.Value(static_cast<int>(i)));
    d.Execute(d.insertSql, parameters);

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
    d.table.FormKeys();
    std::vector<CellView> parameters;
    std::string sql = "DELETE FROM " + d.table.Reference() + d.WhereClause(row, parameters);
    d.Execute(sql, parameters);
}

}  // namespace pe
