#include "TableInfo.h"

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
    auto text = [&](int column) {
        const unsigned char* value = api.column_text(stmt, column);
        return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    };
    std::vector<TableColumnInfo> columns;
    for (;;) {
        const int rc = api.step(stmt);
        if (rc != SQLITE_ROW) {
            api.reset(stmt);
            connection.Check(rc);
            break;
        }
        TableColumnInfo column;
        column.name = text(1);
        column.declaredType = text(2);
        column.notNull = api.column_int64(stmt, 3) != 0;
        if (api.column_type(stmt, 4) != SQLITE_NULL)
            column.defaultText = text(4);
        column.pk = static_cast<int>(api.column_int64(stmt, 5));
        columns.push_back(std::move(column));
    }
    return columns;
}

}  // namespace pe
