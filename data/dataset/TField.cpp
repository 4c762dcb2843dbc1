/*
 * Gives typed access to one column of a dataset's current record. A field keeps no value of its
 * own: each read fetches the cell from the dataset by the column index bound at opening, and each
 * write ends in SetCell, which passes it to the dataset. The base class looks after the tie to the
 * dataset, the field order and the loaded properties, while the integer and memo classes turn
 * cells into text and back. Attaching a field needs closed datasets on both sides.
 */
#include "data/dataset/TField.h"

#include "data/base/Exceptions.h"
#include "data/base/ValueConvert.h"
#include "data/dataset/TDataSet.h"
#include "data/rows/RowStore.h"

#include <algorithm>

namespace pe {

namespace {

const char* const kMemoPlaceholder = "(MEMO)";
const char* const kMemoNullPlaceholder = "(memo)";

}  // namespace

TField::TField(TComponent* owner) : TComponent(owner) {}

TField::~TField()
{
    if (dataSet_) {
        // A field that goes away takes the open dataset down with it: the
        // pending change is dropped, the rows are released.
        try {
            dataSet_->Close();
        } catch (...) {
        }
        // Done even if Close threw, so the dataset keeps no pointer to a destroyed field.
        dataSet_->RemoveField(this);
        dataSet_ = nullptr;
    }
}

void TField::SetDataSet(TDataSet* dataSet)
{
    if (dataSet == dataSet_)
        return;
    // Both the dataset being left and the one being joined must be closed, because columns are
    // bound when a dataset opens.
    if ((dataSet_ && dataSet_->Active()) || (dataSet && dataSet->Active()))
        throw EDatabaseError::ForComponent(Name(), "Cannot perform this operation on an open dataset");
    if (dataSet_)
        dataSet_->RemoveField(this);
    dataSet_ = dataSet;
    // The old index belonged to the previous dataset's columns; the field is unbound until the new
    // one opens.
    column_ = -1;
    if (dataSet_) {
        dataSet_->AddField(this);
        // An Index of 2 set before the dataset was known waits in pendingIndex_; once AddField has
        // put the field in the list, it is moved to 2 and the wait ends. A negative value counts
        // as nothing waiting.
        if (pendingIndex_ >= 0) {
            dataSet_->MoveField(this, pendingIndex_);
            pendingIndex_ = -1;
        }
    }
}

// Searches the dataset's list on each call, so it follows every reordering; -1 means no dataset or
// not in its list.
int TField::Index() const noexcept
{
    if (!dataSet_)
        return -1;
    const auto& fields = dataSet_->Fields();
    const auto it = std::find(fields.begin(), fields.end(), this);
    return it == fields.end() ? -1 : static_cast<int>(it - fields.begin());
}

void TField::SetIndex(int index)
{
    if (dataSet_)
        dataSet_->MoveField(this, index);
    else
        pendingIndex_ = index;
}

const std::string& TField::DisplayName() const noexcept
{
    return displayLabel_.empty() ? fieldName_ : displayLabel_;
}

bool TField::IsNull() const
{
    // The dataset test comes first, so a field without a dataset reads as NULL instead of
    // following a null pointer.
    return !dataSet_ || dataSet_->CurrentCell(column_).IsNull();
}

void TField::SetCell(const OwnedCell& value)
{
    if (!dataSet_)
        throw EDatabaseError::ForComponent(Name(), "Field has no dataset");
    dataSet_->SetFieldCell(this, value);
}

void TField::Clear()
{
    // A default cell stands for NULL.
    SetCell(OwnedCell());
}

void TField::SetProperty(const std::string& name, const PropValue& value, LoadContext& context)
{
    if (name == "FieldKind") {
        const std::string& kind = value.AsIdentifier(name);
        // Any other kind stops the load with an error rather than being ignored.
        if (kind != "fkData")
            throw EReadError("Field " + Name() + ": unsupported FieldKind " + kind);
        fieldKind_ = kind;
    } else if (name == "FieldName") {
        SetFieldName(value.AsString(name));
    } else if (name == "Index") {
        // Works whether Index is read before or after the field gets its dataset, as SetIndex
        // remembers an early value.
        SetIndex(static_cast<int>(value.AsInteger(name)));
    } else if (name == "LookupCache") {
        lookupCache_ = value.AsBoolean(name);
    } else if (name == "ProviderFlags") {
        providerFlags_ = value.AsSet(name);
    } else if (name == "ReadOnly") {
        readOnly_ = value.AsBoolean(name);
    } else if (name == "Required") {
        required_ = value.AsBoolean(name);
    } else if (name == "DisplayWidth") {
        displayWidth_ = static_cast<int>(value.AsInteger(name));
    } else if (name == "DisplayLabel") {
        displayLabel_ = value.AsString(name);
    } else {
        TComponent::SetProperty(name, value, context);
    }
}

void TField::SetParentComponent(TComponent* parent)
{
    // The cast gives null both for a missing parent and for one of another type, so either is
    // refused.
    auto* dataSet = dynamic_cast<TDataSet*>(parent);
    if (!dataSet)
        throw EReadError("Field " + Name() + " must be read inside a dataset");
    SetDataSet(dataSet);
}

void TField::Notification(TComponent* component) noexcept
{
    TComponent::Notification(component);
    if (component == dataSet_) {
        // With the pointer gone, the field's destructor will not call Close or RemoveField on this
        // dataset.
        dataSet_ = nullptr;
        column_ = -1;
    }
}

// ---- TLargeintField ----

std::int64_t TLargeintField::AsLargeInt() const
{
    if (!DataSet())
        return 0;
    const CellView cell = DataSet()->CurrentCell(ColumnIndex());
    // NULL reads as 0, just like a stored zero; callers that must tell them apart ask IsNull.
    if (cell.IsNull())
        return 0;
    return IntegerOfCell(cell, DataSet()->KindOfColumn(ColumnIndex()));
}

std::string TLargeintField::AsString() const
{
    // NULL is tested first, or it would show as "0".
    return IsNull() ? std::string() : std::to_string(AsLargeInt());
}

std::string TLargeintField::DisplayText() const
{
    return AsString();
}

std::string TLargeintField::Text() const
{
    return AsString();
}

void TLargeintField::SetAsString(const std::string& value)
{
    if (value.empty()) {
        Clear();
        return;
    }
    const auto parsed = ParseInt64Strict(value);
    // The text is parsed before anything is stored, so a bad one leaves the cell as it was.
    if (!parsed)
        throw EDatabaseError::ForComponent(
            Name(),
            "\"" + value + "\" is not a valid 64-bit integer value for the field \"" + FieldName() + "\"");
    SetAsLargeInt(*parsed);
}

void TLargeintField::SetAsLargeInt(std::int64_t value)
{
    SetCell(OwnedCell::Integer(value));
}

void TLargeintField::SetText(const std::string& text)
{
    SetAsString(text);
}

std::string TLargeintField::DisplayTextOfRow(int row) const noexcept
{
    try {
        if (!DataSet())
            return std::string();
        // Takes the cell of the given row, not the current record, so it cannot share AsString.
        const CellView cell = DataSet()->CellOfRow(row, ColumnIndex());
        if (cell.IsNull())
            return std::string();
        return std::to_string(IntegerOfCell(cell, DataSet()->KindOfColumn(ColumnIndex())));
    } catch (...) {
        // The method is noexcept, so a failure shows as empty text, the same as NULL.
        return std::string();
    }
}

// ---- TMemoField ----

std::string TMemoField::AsString() const
{
    if (!DataSet())
        return std::string();
    return TextOfCell(DataSet()->CurrentCell(ColumnIndex()));
}

std::int64_t TMemoField::AsLargeInt() const
{
    // Converts the memo's real text, not its placeholder.
    return IntegerFromText(AsString());
}

std::string TMemoField::DisplayText() const
{
    return IsNull() ? kMemoNullPlaceholder : kMemoPlaceholder;
}

std::string TMemoField::Text() const
{
    return DisplayText();
}

void TMemoField::SetAsString(const std::string& value)
{
    // An empty text becomes NULL, so no empty memo value can be set this way.
    if (value.empty()) {
        Clear();
        return;
    }
    SetCell(OwnedCell::Text(value));
}

void TMemoField::SetAsLargeInt(std::int64_t value)
{
    // Stored as decimal text: 42 becomes "42".
    SetAsString(std::to_string(value));
}

void TMemoField::SetText(const std::string& text)
{
    // Placeholders get no special treatment: the text "(MEMO)" is stored as those six characters,
    // although Text returns the same string for display.
    SetAsString(text);
}

std::string TMemoField::DisplayTextOfRow(int row) const noexcept
{
    try {
        // Without a dataset the row counts as NULL and shows the NULL placeholder; only an
        // exception gives empty text.
        if (!DataSet() || DataSet()->CellOfRow(row, ColumnIndex()).IsNull())
            return kMemoNullPlaceholder;
        return kMemoPlaceholder;
    } catch (...) {
        return std::string();
    }
}

void TMemoField::SetProperty(const std::string& name, const PropValue& value, LoadContext& context)
{
    if (name == "BlobType") {
        blobType_ = value.AsIdentifier(name);
    } else if (name == "Transliterate") {
        transliterate_ = value.AsBoolean(name);
    } else {
        // Names not handled here pass to TField, and from there to TComponent.
        TField::SetProperty(name, value, context);
    }
}

}  // namespace pe
