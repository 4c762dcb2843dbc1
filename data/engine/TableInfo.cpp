#include "data/engine/TableInfo.h"

#include "data/base/Exceptions.h"
#include "data/base/QuoteIdentifier.h"
#include "data/engine/SqliteApi.h"
#include "data/engine/SqliteLibrary.h"
#include "data/engine/Statement.h"
#include "data/engine/TZConnection.h"

namespace pe {

namespace {

// A table's definition is read for the query's fields and for writing rows.
// A library without the typed reads has given the query no columns, so
// only a direct call gets here with one.
void CheckReadsValues(const TZConnection& connection)
{
    if (!connection.Capabilities().readsValues)
        throw EZSQLException::LacksWriteFunctions();
}

}  // namespace

std::string TablePragmaText(const std::string& database, const char* pragma, const std::string& table)
{
    return "PRAGMA " + (database.empty() ? std::string() : QuoteIdentifier(database) + ".") + pragma + "(" +
           QuoteText(table) + ")";
}

std::vector<TableColumnInfo> ReadTableInfo(TZConnection& connection, const std::string& sql)
{
    CheckReadsValues(connection);
    Statement statement(connection, sql);
    std::vector<TableColumnInfo> columns;
    while (statement.Step()) {
        TableColumnInfo column;
        column.name = statement.Value(1).Text();
        column.declaredType = statement.Value(2).Text();
        column.notNull = statement.Value(3).Integer() != 0;
        const ColumnValue defaultValue = statement.Value(4);
        if (!defaultValue.IsNull())
            column.defaultText = defaultValue.Text();
        column.pk = static_cast<int>(statement.Value(5).Integer());
        columns.push_back(std::move(column));
    }
    return columns;
}

std::string SchemaVersionText(const std::string& database)
{
    return "PRAGMA " + (database.empty() ? std::string() : QuoteIdentifier(database) + ".") +
           "schema_version";
}

namespace {

// Steps the cookie's statement onto its row and reads it.
std::int64_t StepSchemaVersion(Statement& cookie)
{
    if (!cookie.Step())
        throw EZSQLException("The database gave no schema version");
    return cookie.Value(0).Integer();
}

}  // namespace

std::int64_t ReadSchemaVersion(Statement& cookie)
{
    const auto reset = cookie.ResetOnExit();
    return StepSchemaVersion(cookie);
}

TableDefinition ReadTableDefinition(TZConnection& connection, const std::string& database,
                                    const std::string& table)
{
    CheckReadsValues(connection);
    Statement cookie(connection, SchemaVersionText(database));
    TableDefinition definition;
    definition.schemaVersion = StepSchemaVersion(cookie);
    // Read while the cookie's statement still stands on its row (until it
    // is finalized at the end): the engine keeps the one read transaction
    // for both.
    definition.columns = ReadTableInfo(connection, TablePragmaText(database, "table_info", table));
    return definition;
}

}  // namespace pe
