#include "data/table/WriteBack.h"

#include "data/base/Exceptions.h"
#include "data/base/QuoteIdentifier.h"
#include "data/engine/RowChangeWatch.h"
#include "data/engine/Savepoint.h"
#include "data/engine/SqliteLibrary.h"
#include "data/engine/Statement.h"
#include "data/engine/TZConnection.h"
#include "data/engine/TableInfo.h"
#include "data/table/Defaults.h"

#include <cstdint>
#include <optional>

namespace pe {

namespace {

// The savepoint that encloses every write. Its name is a bare identifier.
constexpr const char* kSavepointName = "writeback";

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
    StatementCache statements;
    // Another program moved the schema cookie on since the table was read
    // (VACUUM, ANALYZE) while the table stayed the same. A table whose rows
    // are found by the implicit row id may have had them renumbered: its
    // rows are found by their other stored values from then on.
    bool rowIdsMayHaveMoved = false;
    // The last write's rules changed other rows of the table.
    bool otherRowsChanged = false;

    Impl(TZConnection& c, std::vector<ResultColumn> cols, std::string owner)
        : connection(c), columns(std::move(cols)), ownerName(std::move(owner)), table(c, columns),
          statements(c)
    {
    }

    void CheckWritable(const PendingRow& row) const;
    std::string WhereClause(const PendingRow& row, std::vector<CellView>& parameters) const;
    static void Bind(Statement& statement, const std::vector<CellView>& parameters);
    void Execute(std::string sql, std::vector<CellView> parameters, const PendingRow* findRow);
    bool DefinitionIsCurrent(Statement& cookie);
    void CheckRowSize(const PendingRow& row) const;
};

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
        throw EDatabaseError::ForComponent(ownerName,
                                           "Column \"" + columns[i].NameInTable() + "\" cannot be changed");
    }
}

// The row is found by its key values exactly as they were read. After the
// implicit row ids may have been renumbered, a key column that is no
// declared column of the table (the row id) is left out: the row is found
// by its other stored values, and the one-row check refuses the write when
// they do not find exactly one row.
std::string WriteBack::Impl::WhereClause(const PendingRow& row, std::vector<CellView>& parameters) const
{
    std::string where;
    for (std::size_t key : table.KeyColumns()) {
        if (rowIdsMayHaveMoved && !table.Info(key).writable)
            continue;
        where += where.empty() ? " WHERE " : " AND ";
        where += QuoteIdentifier(columns[key].NameInTable());
        const CellView stored = row.Stored(static_cast<int>(key));
        if (stored.IsNull()) {
            where += " IS NULL";
        } else {
            where += "=?";
            parameters.push_back(stored);
        }
    }
    if (where.empty())
        throw EDatabaseError::ForComponent(ownerName, DefinitionChangedMessage(table.TableName()));
    return where;
}

// Binds each value by its storage class. The bytes stay alive in the
// caller's row while the statement runs, and the bindings are cleared
// before the next run.
void WriteBack::Impl::Bind(Statement& statement, const std::vector<CellView>& parameters)
{
    statement.ClearBindings();
    int index = 0;
    for (const CellView& value : parameters) {
        ++index;
        switch (value.type) {
        case Type::Null:
            statement.BindNull(index);
            break;
        case Type::Integer:
            statement.BindInteger(index, value.integer);
            break;
        case Type::Real:
            statement.BindReal(index, value.real);
            break;
        case Type::Text:
            statement.BindText(index, value.bytes);
            break;
        case Type::Blob:
            statement.BindBlob(index, value.bytes);
            break;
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
// overtaken by another commit fails the write as busy).
//
// A moved cookie alone is not a changed table: VACUUM and ANALYZE move it
// on too. The table's definition is read again (inside the savepoint, so in
// the same transaction as the write) and compared with the one read when
// the table was opened; the same definition stands under the new cookie
// from then on.
bool WriteBack::Impl::DefinitionIsCurrent(Statement& cookie)
{
    const std::int64_t version = ReadSchemaVersion(cookie);
    if (version == table.SchemaVersion())
        return true;
    const std::string& database = table.DatabaseName();
    const std::string& name = table.TableName();
    const TableDefinition now = ReadTableDefinition(connection, database, name);
    if (!now.SameTableAs(connection.KeptDefinition(database, name)) || !table.RowIdRuleHolds())
        return false;
    connection.AcceptSchemaVersion(database, name, now.schemaVersion);
    table.AcceptSchemaVersion(now.schemaVersion);
    rowIdsMayHaveMoved = true;
    return true;
}

// Runs a write inside the savepoint and keeps its effect only when it
// changed exactly one row; otherwise, and on any engine error, the file is
// left as it was and the error is thrown. Nothing is written when another
// program has changed the table's definition since it was read: the keys,
// defaults and row-id rule of the write rest on it. The write is prepared
// only after that check, so that a table or column the other program
// removed is reported as the changed definition it is. findRow: the row
// whose key values end the text with its WHERE clause, formed after the
// check (which may change how rows are found).
void WriteBack::Impl::Execute(std::string sql, std::vector<CellView> parameters, const PendingRow* findRow)
{
    Statement& cookie = statements.Prepared(SchemaVersionText(table.DatabaseName()));
    Savepoint savepoint(statements, kSavepointName);
    if (!DefinitionIsCurrent(cookie))
        throw EDatabaseError::ForComponent(ownerName, DefinitionChangedMessage(table.TableName()));
    if (findRow)
        sql += WhereClause(*findRow, parameters);
    Statement& write = statements.Prepared(sql);
    Bind(write, parameters);

    // The count of changed rows stays the engine's after the reset, until
    // the next write. The watch learns what the table's own rules changed
    // besides the row written.
    RowChangeWatch watch(connection, table.DatabaseName(), table.TableName());
    const int rc = write.TryExecuteOnce();
    const long long changes = Passes(rc) ? connection.Changes() : 0;
    if (Passes(rc) && changes == 1) {
        const bool others = watch.OtherRowsChanged(changes);
        // A RELEASE that fails (busy while another process reads the
        // file, a deferred foreign key that fails as the transaction
        // commits) rolls the whole row back and fails the write.
        savepoint.Release();
        otherRowsChanged = others;
        return;
    }
    savepoint.RollBack();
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
    d.otherRowsChanged = false;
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
    d.Execute(std::move(sql), std::move(parameters), &row);
    return true;
}

void WriteBack::Insert(PendingRow& row)
{
    Impl& d = *impl_;
    d.otherRowsChanged = false;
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
        if (unset && d.table.IsRowid(i) && d.connection.Capabilities().tellsNewRowId)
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
    d.Execute(d.insertSql, std::move(parameters), nullptr);

    if (keyColumn)
        found[*keyColumn] = OwnedCell::Integer(d.connection.LastInsertRowId().value_or(0));
    for (std::size_t i = 0; i < count; ++i)
        if (found[i])
            row.Set(static_cast<int>(i), std::move(*found[i]));
}

void WriteBack::Delete(const PendingRow& row)
{
    Impl& d = *impl_;
    d.otherRowsChanged = false;
    d.CheckRowSize(row);
    d.table.FormKeys();
    d.Execute("DELETE FROM " + d.table.Reference(), {}, &row);
}

bool WriteBack::OtherRowsChanged() const noexcept
{
    return impl_->otherRowsChanged;
}

const std::vector<std::size_t>& WriteBack::KeyColumns()
{
    impl_->table.FormKeys();
    return impl_->table.KeyColumns();
}

}  // namespace pe
