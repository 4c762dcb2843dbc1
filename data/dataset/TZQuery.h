// The query: runs its one SELECT on the connection, reads the rows on demand
// into the row store, binds the field objects by name and writes posted and
// deleted rows back through the write-back.
#pragma once

#include "data/dataset/TDataSet.h"
#include "data/dataset/TField.h"
#include "data/table/WriteBack.h"

#include <memory>
#include <string>
#include <vector>

namespace pe {

class ColumnValue;
class Statement;
class TZConnection;

// A field definition: one per result column, in column order.
struct FieldDef {
    std::string name;  // the column label, "Column" when empty, "_N" appended to repeats
    int fieldNo = 0;   // counted from 1
    ColumnType type;
    TFieldType dataType = TFieldType::ftUnknown;
    bool required = false;
    bool readOnly = false;
};

class TZQuery : public TDataSet {
public:
    explicit TZQuery(TComponent* owner);
    ~TZQuery() override;
    const char* ClassName() const noexcept override { return "TZQuery"; }

    TZConnection* Connection() const noexcept { return connection_; }
    void SetConnection(TZConnection* connection);
    // The query text, one entry per line; changing it closes the query.
    const std::vector<std::string>& SQL() const noexcept { return sql_; }
    void SetSQL(std::vector<std::string> lines);
    // The text handed to the engine: every line followed by a line feed.
    std::string SQLText() const;
    bool ReadOnly() const noexcept { return readOnly_; }
    void SetReadOnly(bool readOnly);

    // What the open result says of its columns, and the field definitions
    // made from it (both empty while closed).
    const std::vector<ResultColumn>& ResultColumns() const noexcept { return columns_; }
    const std::vector<FieldDef>& FieldDefs() const noexcept { return fieldDefs_; }

    bool CanModify() const noexcept override;
    void SetProperty(const std::string& name, const PropValue& value, LoadContext& context) override;

protected:
    void InternalOpen() override;
    void InternalClose() noexcept override;
    bool FetchRow() override;
    bool InternalAllRowsRead() const noexcept override { return allRead_; }
    bool WriteUpdate(const PendingRow& row) override;
    void WriteInsert(PendingRow& row) override;
    void WriteDelete(const PendingRow& row) override;
    void CheckRecordWindowRow() override;
    bool WriteChangedOtherRows() const noexcept override;
    void ReadRowsAgain(std::vector<RowRef>& rows) override;
    bool SameRow(const RowRef& a, const RowRef& b) override;
    void Notification(TComponent* component) noexcept override;

private:
    void DescribeColumns(const Statement& statement, bool haveRow);
    void MakeFieldDefs();
    void BindFields();
    // The statement's current row, read once into the row store.
    void StoreEngineRow(const Statement& statement);
    // The statement's current row as a new row of the store's layout.
    RowRef BuildEngineRow(const Statement& statement);
    WriteBack& Writer();
    int UndefinedVarcharLength() const;

    TZConnection* connection_ = nullptr;
    std::vector<std::string> sql_;
    bool readOnly_ = false;

    std::unique_ptr<Statement> statement_;  // prepared at the first open, finalized with the query
    std::vector<ResultColumn> columns_;
    std::vector<FieldDef> fieldDefs_;
    std::unique_ptr<RowBuilder> builder_;
    std::unique_ptr<WriteBack> writeBack_;
    bool pendingRow_ = false;  // the opening step left a row at hand
    bool allRead_ = false;
    long long engineRows_ = 0;  // rows the statement has handed over since the opening
    long long skipRows_ = 0;    // rows to pass over after the engine started the statement again
};

}  // namespace pe
