#include "TableInfo.h"

#include "Exceptions.h"
#include "QuoteIdentifier.h"
#include "SqliteApi.h"
#include "Statement.h"
#include "TZConnection.h"

namespace pe {

std::string TablePragmaText(const std::string& database, const char* pragma, const std::string& table)
{
    return "PRAGMA " + (database.empty() ? std::string() : QuoteIdentifier(database) + ".") + pragma + "(" +
           QuoteText(table) + ")";
}

std::vector<TableColumnInfo> ReadTableInfo(TZConnection& connection, const std::string& sql)
{
    Statement statement(connection, sql);
    const SqliteApi& api = connection.Api();
    sqlite3_stmt* stmt = statement.Get();
    // The engine gives a null pointer for NULL, from which a std::string must not be built.
    auto text = [&](int column) {
        const unsigned char* value = api.column_text(stmt, column);
        return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    };
    std::vector<TableColumnInfo> columns;
    for (;;) {
        const int rc = api.step(stmt);
        if (rc != SQLITE_ROW) {
            // Both the end of the rows and a failure arrive here; the reset ends the statement's
            // read before Check can throw.
            api.reset(stmt);
            connection.Check(rc);
            break;
        }
        TableColumnInfo column;
        column.name = text(1);
        column.declaredType = text(2);
        column.notNull = api.column_int64(stmt, 3) != 0;
        // No default arrives as NULL and leaves the optional empty, while DEFAULT NULL arrives as
        // the text NULL.
        if (api.column_type(stmt, 4) != SQLITE_NULL)
            column.defaultText = text(4);
        // Counts from 1 in key order: PRIMARY KEY (b, a) gives b 1 and a 2.
        column.pk = static_cast<int>(api.column_int64(stmt, 5));
        columns.push_back(std::move(column));
    }
    return columns;
}

std::string SchemaVersionText(const std::string& database)
{
    return "PRAGMA " + (database.empty() ? std::string() : QuoteIdentifier(database) + ".") +
           "schema_version";
}

TableDefinition ReadTableDefinition(TZConnection& connection, const std::string& database,
                                    const std::string& table)
{
    const SqliteApi& api = connection.Api();
    Statement cookie(connection, SchemaVersionText(database));
    const int rc = api.step(cookie.Get());
    if (rc != SQLITE_ROW) {
        api.reset(cookie.Get());
        // Throws for an engine error; a query that merely ended without a row falls through to the
        // next throw.
        connection.Check(rc);
        throw EZSQLException("The database gave no schema version");
    }
    TableDefinition definition;
    definition.schemaVersion = api.column_int64 ? api.column_int64(cookie.Get(), 0) : 0;
    // Read while the cookie's statement still stands on its row: the
    // engine keeps the one read transaction for both.
    definition.columns = ReadTableInfo(connection, TablePragmaText(database, "table_info", table));
    api.reset(cookie.Get());
    return definition;
}

}  // namespace pe
