// Field objects: the view of one column of the current record of a dataset.
#pragma once

#include "data/base/TComponent.h"
#include "data/rows/FieldType.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pe {

class TDataSet;
struct OwnedCell;

class TField : public TComponent {
public:
    explicit TField(TComponent* owner);
    ~TField() override;
    const char* ClassName() const noexcept override { return "TField"; }

    TDataSet* DataSet() const noexcept { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    const std::string& FieldName() const noexcept { return fieldName_; }
    void SetFieldName(std::string name) { fieldName_ = std::move(name); }
    int Index() const noexcept;  // position in the dataset's field list
    virtual TFieldType DataType() const noexcept { return TFieldType::ftUnknown; }
    bool ReadOnly() const noexcept { return readOnly_; }
    void SetReadOnly(bool readOnly) noexcept { readOnly_ = readOnly; }
    int DisplayWidth() const noexcept { return displayWidth_; }
    bool Required() const noexcept { return required_; }
    // The label shown for the field: DisplayLabel, or the field name.
    const std::string& DisplayName() const noexcept;
    // Moves the field in its dataset's field order (remembered until the
    // field has a dataset).
    void SetIndex(int index);

    // The result column the field reads, set by the dataset when it opens;
    // -1 while unbound.
    int ColumnIndex() const noexcept { return column_; }
    void BindColumn(int column) noexcept { column_ = column; }

    // Values of the dataset's current record (the edited one in edit/insert
    // state). With no current record every field counts as NULL.
    bool IsNull() const;
    virtual std::string AsString() const = 0;
    virtual std::int64_t AsLargeInt() const = 0;
    virtual std::string DisplayText() const = 0;
    virtual std::string Text() const = 0;  // the edit text

    // Changing the value; only in edit or insert state (EDatabaseError
    // otherwise). An empty text stores NULL.
    virtual void SetAsString(const std::string& value) = 0;
    virtual void SetAsLargeInt(std::int64_t value) = 0;
    virtual void SetText(const std::string& text) = 0;
    void Clear();  // sets NULL

    // The same texts for any row the dataset already holds in memory, by
    // its visible row index; never reads from the engine and never throws.
    virtual std::string DisplayTextOfRow(int row) const noexcept = 0;

    void SetProperty(const std::string& name, const PropValue& value, LoadContext& context) override;
    void SetParentComponent(TComponent* parent) override;

protected:
    void Notification(TComponent* component) noexcept override;

    // Sets the current record's value (checks the dataset's state).
    void SetCell(const OwnedCell& value);

private:
    TDataSet* dataSet_ = nullptr;
    std::string fieldName_;
    bool readOnly_ = false;
    bool required_ = false;
    int column_ = -1;
    int pendingIndex_ = -1;  // a stored Index applied once the dataset is known
    int displayWidth_ = 10;
    std::string displayLabel_;
    std::string fieldKind_ = "fkData";
    bool lookupCache_ = false;
    std::vector<std::string> providerFlags_{"pfInUpdate", "pfInWhere"};
};

// 64-bit integer field: texts are the plain decimal value, empty for NULL.
class TLargeintField : public TField {
public:
    using TField::TField;
    const char* ClassName() const noexcept override { return "TLargeintField"; }
    TFieldType DataType() const noexcept override { return TFieldType::ftLargeint; }
    std::string AsString() const override;
    std::int64_t AsLargeInt() const override;
    std::string DisplayText() const override;
    std::string Text() const override;
    // Throws EDatabaseError naming the text when it is not a 64-bit integer.
    void SetAsString(const std::string& value) override;
    void SetAsLargeInt(std::int64_t value) override;
    void SetText(const std::string& text) override;
    std::string DisplayTextOfRow(int row) const noexcept override;
};

// Text of unbounded length. Display and edit texts are the placeholder
// "(MEMO)", or "(memo)" when NULL; only AsString gives the value itself.
class TMemoField : public TField {
public:
    using TField::TField;
    const char* ClassName() const noexcept override { return "TMemoField"; }
    TFieldType DataType() const noexcept override { return TFieldType::ftMemo; }
    std::string AsString() const override;
    std::int64_t AsLargeInt() const override;
    std::string DisplayText() const override;
    std::string Text() const override;
    void SetAsString(const std::string& value) override;
    void SetAsLargeInt(std::int64_t value) override;
    void SetText(const std::string& text) override;  // the text becomes the value
    std::string DisplayTextOfRow(int row) const noexcept override;
    void SetProperty(const std::string& name, const PropValue& value, LoadContext& context) override;

    const std::string& BlobType() const noexcept { return blobType_; }
    bool Transliterate() const noexcept { return transliterate_; }

private:
    std::string blobType_ = "ftMemo";
    bool transliterate_ = true;
};

}  // namespace pe
