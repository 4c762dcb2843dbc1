// A result column of the query and the rules that read it: which table and
// table column it comes from, and the names it goes by. The query, the key
// and the write-back all ask here.
#pragma once

#include "data/engine/TableInfo.h"
#include "data/rows/ColumnKind.h"

#include <string>
#include <vector>

namespace pe {

// What the result of the query says of one of its columns, and the rules
// that read it: the one place that says which table column a result column
// is.
struct ResultColumn {
    std::string label;         // the column's name in the result
    std::string originName;    // the table column it comes from, empty when unknown
    std::string tableName;     // that column's table, empty when unknown
    std::string databaseName;  // that table's database, empty when unknown
    ColumnType type;

    // Whether the engine names a table the column comes from.
    bool FromTable() const noexcept { return !tableName.empty(); }
    // Whether the column is a column of its table (not an expression).
    bool IsTableColumn() const noexcept { return FromTable() && !originName.empty(); }
    // The name of the field made for the column: its label, "Column" for
    // an empty one (repeats are told apart by the field definitions).
    std::string FieldName() const { return label.empty() ? std::string("Column") : label; }
    // The name the column goes by in its table; the label for an expression.
    const std::string& NameInTable() const noexcept { return originName.empty() ? label : originName; }
    // The row of the table's definition that describes the column; null
    // when the column is not one the definition declares (an expression, or
    // the implicit row id).
    const TableColumnInfo* DeclaredIn(const std::vector<TableColumnInfo>& definition) const;
};

}  // namespace pe
