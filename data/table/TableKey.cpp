/*
 * Works out, from the result columns and the engine's table definition, which table a row is
 * written to and how it is found again. FormTable settles the table and what each column can
 * store; FormKeys calls it first, then picks the key columns. Each sets its flag last, so a call
 * that throws can be tried again. IsRowid and RowIdRuleHolds share one cached reading of the index
 * list, and IsRowid needs the column facts FormTable fills.
 */
#include "data/table/TableKey.h"

#include "data/base/AsciiChar.h"
#include "data/base/Exceptions.h"
#include "data/base/QuoteIdentifier.h"
#include "data/base/SameText.h"
#include "data/engine/SqliteLibrary.h"
#include "data/engine/Statement.h"
#include "data/engine/TZConnection.h"
#include "data/engine/TableInfo.h"

#include <algorithm>
#include <string_view>

namespace pe {

namespace {

// Whether the declared type is the word INTEGER itself (any letter case,
// blanks around it allowed): the engine's rule for the row id column.
bool DeclaredInteger(std::string_view declared)
{
    // " integer " passes, while INT and BIGINT do not: SQLite makes no row id alias of those.
    return SameTextIgnoringCase(TrimAsciiSpace(declared), "INTEGER");
}

}  // namespace

// The lists formed later hold positions in the caller's vector, so it must outlive this object and
// keep its order.
TableKey::TableKey(TZConnection& connection, const std::vector<ResultColumn>& columns)
    : connection_(connection), columns_(columns)
{
}

void TableKey::FormTable()
{
    if (tableFormed_)
        return;
    std::string reference;
    std::string database;
    std::string table;
    for (const ResultColumn& column : columns_) {
        if (!column.FromTable())
            continue;
        // Tables are compared by their quoted reference, database included, so tables of the same
        // name in two databases count as two.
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
    if (!connection_.Capabilities().writesRows)
        throw EZSQLException::LacksWriteFunctions();

    const std::vector<TableColumnInfo>& definition = connection_.TableInfo(database, table);
    const std::int64_t schemaVersion = connection_.TableInfoSchemaVersion(database, table);
    int primaryKeyColumns = 0;
    for (const TableColumnInfo& row : definition)
        if (row.pk != 0)
            ++primaryKeyColumns;

    std::vector<Column> infos(columns_.size());
    std::vector<std::size_t> inserts;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const TableColumnInfo* row = columns_[i].DeclaredIn(definition);
        if (!row)
            continue;
        Column& info = infos[i];
        info.writable = true;
        // pk is the 1-based place in the primary key, 0 outside it. With PRIMARY KEY(a, b), both
        // INTEGER, a has pk 1 but primaryKeyColumns is 2, so soleIntegerKey stays false.
        info.autoIncrement =
            row->pk == 1 && IsIntegerKind(ColumnTypeFromDeclaredType(row->declaredType).kind);
        info.soleIntegerKey = row->pk == 1 && primaryKeyColumns == 1 && DeclaredInteger(row->declaredType);
        info.defaultText = row->defaultText;
        inserts.push_back(i);
    }

    // Members change only from here on, after everything above that can refuse the query.
    databaseName_ = std::move(database);
    tableName_ = std::move(table);
    reference_ = std::move(reference);
    schemaVersion_ = schemaVersion;
    info_ = std::move(infos);
    insertColumns_ = std::move(inserts);
    tableFormed_ = true;
}

bool TableKey::ReadKeyIndexed()
{
    Statement pragma(connection_, TablePragmaText(databaseName_, "index_list", tableName_));
    bool indexed = false;
    // Column 3 of index_list is the index's origin: "pk" for a primary key, "u" for a UNIQUE
    // constraint, "c" for CREATE INDEX.
    while (pragma.Step())
        if (pragma.Value(3).Text() == "pk")
            indexed = true;
    return indexed;
}

bool TableKey::IsRowid(std::size_t column)
{
    if (!info_[column].soleIntegerKey)
        return false;
    if (!keyIndexed_)
        keyIndexed_ = ReadKeyIndexed();
    return !*keyIndexed_;
}

bool TableKey::RowIdRuleHolds()
{
    // Reads the list afresh and leaves the cached answer alone.
    return !keyIndexed_ || ReadKeyIndexed() == *keyIndexed_;
}

void TableKey::FormKeys()
{
    FormTable();
    if (keysFormed_)
        return;
    // The table definition is read once more here (the connection's copy
    // served the table), in its own statement text: the program's statement
    // sequence has both.
    std::vector<std::string> primaryKey;
    for (const TableColumnInfo& row :
         ReadTableInfo(connection_, TablePragmaText(databaseName_, " table_info", tableName_)))
        if (row.pk != 0)
            primaryKey.push_back(row.name);

    std::vector<std::size_t> keys;
    bool allFound = !primaryKey.empty();
    for (const std::string& name : primaryKey) {
        auto it = std::find_if(columns_.begin(), columns_.end(), [&](const ResultColumn& c) {
            return c.IsTableColumn() && c.tableName == tableName_ && c.NameInTable() == name;
        });
        if (it == columns_.end()) {
            allFound = false;
            break;
        }
        keys.push_back(static_cast<std::size_t>(it - columns_.begin()));
    }
    // Part of a key could match several rows: with key (a, b) and only a selected, a is dropped
    // too and the fallback starts from nothing.
    if (!allFound) {
        keys.clear();
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            const ResultColumn& c = columns_[i];
            if (!c.IsTableColumn() || !TraitsOf(c.type.kind).identifiesRow)
                continue;
            keys.push_back(i);
        }
        // The last resort takes every result column, so the key list never ends up empty.
        if (keys.empty())
            for (std::size_t i = 0; i < columns_.size(); ++i)
                keys.push_back(i);
    }
    keyColumns_ = std::move(keys);
    keysFormed_ = true;
}

}  // namespace pe
