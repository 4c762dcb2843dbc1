#include "data/dataset/TZQuery.h"

#include "data/base/Exceptions.h"
#include "data/base/SameText.h"
#include "data/base/ValueConvert.h"
#include "data/engine/SqliteLibrary.h"
#include "data/engine/Statement.h"
#include "data/engine/TZConnection.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace pe {

namespace {

// The type name used for a column without a declared type, from the storage
// class of its value in the first row.
const char* TypeNameOfStorageClass(StorageClass storageClass)
{
    switch (storageClass) {
    case StorageClass::Integer:
        return "BIGINT";
    case StorageClass::Real:
        return "DOUBLE";
    case StorageClass::Text:
        return "TEXT";
    case StorageClass::Blob:
        return "BLOB";
    case StorageClass::Null:
        break;
    }
    return "";
}

}  // namespace

TZQuery::TZQuery(TComponent* owner) : TDataSet(owner) {}

TZQuery::~TZQuery()
{
    try {
        Close();
    } catch (...) {
    }
    statement_.reset();
    if (connection_)
        connection_->UnregisterDataSet(this);
}

void TZQuery::SetConnection(TZConnection* connection)
{
    if (connection == connection_)
        return;
    if (Active())
        Close();
    statement_.reset();
    if (connection_)
        connection_->UnregisterDataSet(this);
    connection_ = connection;
    if (connection_)
        connection_->RegisterDataSet(this);
}

void TZQuery::SetSQL(std::vector<std::string> lines)
{
    if (lines == sql_)
        return;
    if (Active())
        Close();
    statement_.reset();
    sql_ = std::move(lines);
}

std::string TZQuery::SQLText() const
{
    std::string text;
    for (const std::string& line : sql_) {
        text += line;
        text += '\n';
    }
    return text;
}

void TZQuery::SetReadOnly(bool readOnly)
{
    if (readOnly == readOnly_)
        return;
    if (Active())
        Close();
    readOnly_ = readOnly;
}

bool TZQuery::CanModify() const noexcept
{
    return Active() && !readOnly_ && connection_ && connection_->Connected();
}

void TZQuery::SetProperty(const std::string& name, const PropValue& value, LoadContext& context)
{
    if (name == "Connection") {
        context.AddTypedReference<TZConnection>(
            *this, name, value, "a connection",
            [this](TZConnection* connection) { SetConnection(connection); });
    } else if (name == "SQL.Strings") {
        SetSQL(value.AsStringList(name));
    } else if (name == "Active") {
        SetActive(value.AsBoolean(name));
    } else if (name == "ReadOnly") {
        SetReadOnly(value.AsBoolean(name));
    } else if (name == "Params") {
        if (!value.AsCollection(name).empty())
            throw EReadError(Name() + ".Params: query parameters are not supported");
    } else {
        TDataSet::SetProperty(name, value, context);
    }
}

// ---- Opening ----

int TZQuery::UndefinedVarcharLength() const
{
    const std::optional<std::string> value = connection_->PropertyValue("Undefined_Varchar_AsString_Length");
    const auto number = value ? ParseInt64Strict(*value) : std::nullopt;
    return number && *number > 0 && *number < 1 << 30 ? static_cast<int>(*number) : 0;
}

void TZQuery::InternalOpen()
{
    const std::string text = SQLText();
    if (!connection_)
        throw EDatabaseError::ForComponent(Name(), "Database connection component is not assigned");
    if (!connection_->Connected())
        connection_->Connect();

    if (!statement_ || statement_->Empty() || statement_->Sql() != text) {
        statement_.reset();
        // Whether the text holds exactly one statement is the engine's
        // word: its prepare finds the first one and what follows it.
        auto statement = std::make_unique<Statement>(*connection_, text);
        if (statement->Empty() || statement->TailHoldsMore())
            throw EDatabaseError::ForComponent(Name(), "The query text must hold exactly one SQL statement");
        statement_ = std::move(statement);
    }
    Statement& statement = *statement_;

    // Values are never bound into the query: a text with parameters is
    // refused rather than run with every parameter NULL.
    if (statement.ParameterCount() != 0)
        throw EDatabaseError::ForComponent(Name(), "The query text must not hold parameters");
    statement.ClearBindings();

    // One step before the columns are described, so that the first row is
    // at hand for columns without a declared type (a statement that is done
    // at once is reset by the step).
    pendingRow_ = statement.Step();
    allRead_ = !pendingRow_;
    engineRows_ = 0;
    skipRows_ = 0;

    DescribeColumns(statement, pendingRow_);
    std::vector<ColumnKind> kinds;
    for (const ResultColumn& column : columns_)
        kinds.push_back(column.type.kind);
    SetupStore(RowLayout(std::move(kinds)));
    builder_ = std::make_unique<RowBuilder>(Store().Layout());
    MakeFieldDefs();
    BindFields();
}

void TZQuery::DescribeColumns(const Statement& statement, bool haveRow)
{
    const int varcharLength = UndefinedVarcharLength();
    // A library without the typed reads of values gives a result without
    // columns: nothing is read that it could not give.
    const int count = statement.ColumnCount();
    columns_.clear();
    columns_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ColumnOrigin origin = statement.Origin(i);
        ResultColumn column;
        column.label = std::move(origin.label);
        column.originName = std::move(origin.originName);
        column.tableName = std::move(origin.tableName);
        column.databaseName = std::move(origin.databaseName);
        const std::string typeName =
            origin.declaredType
                ? std::move(*origin.declaredType)
                : TypeNameOfStorageClass(haveRow ? statement.Value(i).Class() : StorageClass::Null);
        column.type = ColumnTypeFromDeclaredType(typeName, varcharLength);
        columns_.push_back(std::move(column));
    }
}

void TZQuery::MakeFieldDefs()
{
    // The table's column information, read once and kept by the connection.
    const std::vector<TableColumnInfo>* tableInfo = nullptr;
    for (const ResultColumn& column : columns_) {
        if (column.FromTable()) {
            tableInfo = &connection_->TableInfo(column.databaseName, column.tableName);
            break;
        }
    }

    fieldDefs_.clear();
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const ResultColumn& column = columns_[i];
        FieldDef def;
        def.name = column.FieldName();
        int earlier = 0;
        for (std::size_t j = 0; j < i; ++j) {
            if (SameTextIgnoringCase(columns_[j].FieldName(), def.name))
                ++earlier;
        }
        if (earlier > 0)
            def.name.append("_").append(std::to_string(earlier));
        def.fieldNo = static_cast<int>(i) + 1;
        def.type = column.type;
        def.dataType = FieldTypeOfKind(column.type.kind);
        def.readOnly = true;
        if (const TableColumnInfo* info = tableInfo ? column.DeclaredIn(*tableInfo) : nullptr) {
            def.readOnly = false;
            def.required = info->notNull;
        }
        fieldDefs_.push_back(std::move(def));
    }
}

void TZQuery::BindFields()
{
    for (TField* field : Fields()) {
        int column = -1;
        for (const FieldDef& def : fieldDefs_) {
            if (SameTextIgnoringCase(def.name, field->FieldName())) {
                column = def.fieldNo - 1;
                break;
            }
        }
        if (column < 0)
            throw EDatabaseError::FieldNotFound(Name(), field->FieldName());
        field->BindColumn(column);
    }
}

void TZQuery::InternalClose() noexcept
{
    writeBack_.reset();
    if (statement_)
        statement_->Reset();
    pendingRow_ = false;
    allRead_ = false;
    engineRows_ = 0;
    skipRows_ = 0;
    builder_.reset();
    columns_.clear();
    fieldDefs_.clear();
    for (TField* field : Fields())
        field->BindColumn(-1);
}

// ---- Reading rows ----

bool TZQuery::FetchRow()
{
    if (allRead_ || !statement_ || statement_->Empty())
        return false;
    Statement& statement = *statement_;
    if (pendingRow_) {
        pendingRow_ = false;
        StoreEngineRow(statement);
        ++engineRows_;
        return true;
    }
    for (;;) {
        bool row;
        try {
            row = statement.Step();
        } catch (...) {
            // The engine starts the statement again from its first row at
            // the next step: the rows already stored are passed over then.
            skipRows_ = engineRows_;
            throw;
        }
        if (!row) {
            allRead_ = true;
            return false;
        }
        if (skipRows_ > 0) {
            --skipRows_;
            continue;
        }
        StoreEngineRow(statement);
        ++engineRows_;
        return true;
    }
}

// The engine's current row as the engine gives it: each value with its
// storage class and all its bytes, copied once, into the row's block. A
// number in a column of the Bytes form also keeps the engine's text of it,
// which is what the field shows. Built inside the row loop itself: a call
// per row is a visible share of opening a large table.
[[gnu::always_inline]] inline RowRef TZQuery::BuildEngineRow(const Statement& statement)
{
    const ColumnValue first = statement.Value(0);
    const RowLayout& layout = Store().Layout();
    RowBuilder& builder = *builder_;
    const int count = layout.ColumnCount();
    for (int c = 0; c < count; ++c) {
        const ColumnValue value = first.At(c);
        switch (value.Class()) {
        case StorageClass::Integer: {
            const std::int64_t number = value.Integer();
            builder.SetInteger(c, number,
                               layout.Form(c) == ValueForm::Bytes ? value.Text() : std::string_view());
            break;
        }
        case StorageClass::Real: {
            const double number = value.Real();
            builder.SetReal(c, number,
                            layout.Form(c) == ValueForm::Bytes ? value.Text() : std::string_view());
            break;
        }
        case StorageClass::Text: {
            const std::string_view text = value.Text();
            builder.SetText(c, text.data(), text.size());
            break;
        }
        case StorageClass::Blob: {
            const std::string_view data = value.Blob();
            builder.SetBlob(c, data.data(), data.size());
            break;
        }
        default:  // StorageClass::Null
            builder.SetNull(c);
            break;
        }
    }
    return builder.Build(Store().NextRowNo(), &Store().Arena());
}

void TZQuery::StoreEngineRow(const Statement& statement)
{
    Store().Append(BuildEngineRow(statement));
}

// Every row again, from the first: the statement is started anew and read
// to its end. Called after a write, when every row had been read already.
void TZQuery::ReadRowsAgain(std::vector<RowRef>& rows)
{
    if (!statement_ || statement_->Empty())
        return TDataSet::ReadRowsAgain(rows);
    Statement& statement = *statement_;
    statement.Reset();
    pendingRow_ = false;
    skipRows_ = 0;
    rows.clear();
    // The store keeps every row it had: when the reading fails, nothing
    // more is read into it.
    allRead_ = true;
    try {
        while (statement.Step())
            rows.push_back(BuildEngineRow(statement));
    } catch (...) {
        statement.Reset();
        throw;
    }
}

bool TZQuery::WriteChangedOtherRows() const noexcept
{
    return writeBack_ && writeBack_->OtherRowsChanged();
}

// The same row of the table: the same values in its key columns.
bool TZQuery::SameRow(const RowRef& a, const RowRef& b)
{
    const RowLayout& layout = Store().Layout();
    for (std::size_t column : Writer().KeyColumns()) {
        const CellView x = a.Stored(layout, static_cast<int>(column));
        const CellView y = b.Stored(layout, static_cast<int>(column));
        if (x.type != y.type || ValuesDiffer(x, y))
            return false;
    }
    return true;
}

void TZQuery::CheckRecordWindowRow()
{
    for (TField* field : Fields()) {
        const TFieldType type = field->DataType();
        if (type != TFieldType::ftMemo && type != TFieldType::ftBlob)
            continue;
        const int column = field->ColumnIndex();
        if (column < 0)
            continue;
        const ColumnKind kind = KindOfColumn(column);
        if (!IsStreamKind(kind))
            throw EZSQLException("Cannot access blob record in column " + std::to_string(column + 1) +
                                 " with type " + ColumnKindName(kind));
    }
}

// ---- Writing rows ----

WriteBack& TZQuery::Writer()
{
    if (!connection_ || !connection_->Connected())
        throw EDatabaseError::ForComponent(Name(), "Database connection is not open");
    if (!writeBack_)
        writeBack_ = std::make_unique<WriteBack>(*connection_, columns_, Name());
    return *writeBack_;
}

bool TZQuery::WriteUpdate(const PendingRow& row)
{
    return Writer().Update(row);
}

void TZQuery::WriteInsert(PendingRow& row)
{
    // A new row whose text fields could not be shown (a text column of a
    // kind that is not a stream) is refused before anything is written,
    // not after.
    CheckRecordWindowRow();
    Writer().Insert(row);
}

void TZQuery::WriteDelete(const PendingRow& row)
{
    Writer().Delete(row);
}

void TZQuery::Notification(TComponent* component) noexcept
{
    TDataSet::Notification(component);
    if (component == connection_) {
        // The connection has closed this query and finalized its statements
        // on the way out; only the pointers are left to drop.
        connection_ = nullptr;
    }
}

}  // namespace pe
