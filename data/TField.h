// Field objects: the view of one column of the current record of a dataset.
#pragma once

#include "TComponent.h"

#include <cstdint>
#include <string>

namespace pe {

class TDataSet;

enum class TFieldType { ftUnknown, ftLargeint, ftMemo, ftBlob, ftString, ftInteger, ftFloat, ftBoolean };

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
    int DisplayWidth() const noexcept { return 10; }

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

    // Whether the character may be typed into the field's edit text.
    virtual bool IsValidChar(char32_t c) const noexcept = 0;

    void SetProperty(const std::string& name, const PropValue& value, LoadContext& context) override;
    void SetParentComponent(TComponent* parent) override;

protected:
    void Notification(TComponent* component) noexcept override;

private:
    TDataSet* dataSet_ = nullptr;
    std::string fieldName_;
    bool readOnly_ = false;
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
    bool IsValidChar(char32_t c) const noexcept override;  // digits, '+', '-'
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
    bool IsValidChar(char32_t c) const noexcept override;  // none
    void SetProperty(const std::string& name, const PropValue& value, LoadContext& context) override;
};

} // namespace pe
