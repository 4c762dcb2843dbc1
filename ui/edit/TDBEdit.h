// The one-line edit box bound to a field of the current row. It shows the
// field's display text (its edit text while focused and changeable), asks
// for edit state before the first change, and writes its whole text into the
// field only when it was changed since it was last loaded: when the focus
// leaves it, or when the dataset gathers the controls' values.
#pragma once

#include "data/dataset/TDataSource.h"
#include "ui/form/TControl.h"

#include <string>

typedef struct _GdkEventButton GdkEventButton;
typedef struct _GdkEventKey GdkEventKey;
typedef struct _GdkEventFocus GdkEventFocus;
typedef struct _GtkEditable GtkEditable;

namespace pe {

class TField;

enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

class TDBEdit : public TControl {
public:
    explicit TDBEdit(TComponent* owner);
    ~TDBEdit() override;
    const char* ClassName() const noexcept override { return "TDBEdit"; }

    TDataSource* DataSource() const noexcept { return link_.DataSource(); }
    void SetDataSource(TDataSource* source);
    void SetDataField(std::string fieldName);
    // The bound field of the open dataset, null when there is none.
    TField* Field() const noexcept;
    bool ReadOnly() const noexcept { return readOnly_; }
    void SetReadOnly(bool readOnly);

    // Changed since last loaded.
    bool Modified() const noexcept { return modified_; }
    std::string Text() const;
    GtkWidget* Entry() const noexcept { return Widget(); }

    // Shows the field's text again, dropping what was typed and not written.
    void Reload();
    // Writes the text into the field when it was changed since last loaded
    // and the dataset is in edit or insert state.
    void WriteText();

    // DataSource, DataField, CharCase, MaxLength, ReadOnly and the control's
    // place and tab order.
    void SetProperty(const std::string& name, const PropValue& value, LoadContext& context) override;

protected:
    int AutoHeight() const override;
    void Notification(TComponent* component) noexcept override;

private:
    class Link : public TDataLink {
    public:
        explicit Link(TDBEdit& owner) : owner_(owner) {}
        void ActiveChanged() override { owner_.DataChanged(); }
        void DataSetChanged() override { owner_.DataChanged(); }
        void DataSetScrolled(int) override { owner_.DataChanged(); }
        void RecordChanged(TField* field) override;
        void EditingChanged() override { owner_.TellRowState(false); }
        void UpdateData() override { owner_.WriteText(); }

    private:
        TDBEdit& owner_;
    };

    void DataChanged();
    // The row's state as the box's accessible description, the way the
    // grid's current cell carries it: "row being edited", "new row", or
    // nothing while browsing; with again, told once more.
    void TellRowState(bool again);
    bool CanModify() const noexcept;
    // Asks for edit state before a change; false when the change is dropped.
    bool BeginChange();
    void SetEntryText(const std::string& text);

    static int OnButtonPress(GtkWidget*, GdkEventButton*, void*);
    static int OnKeyPress(GtkWidget*, GdkEventKey*, void*);
    static int OnFocusIn(GtkWidget*, GdkEventFocus*, void*);
    static int OnFocusOut(GtkWidget*, GdkEventFocus*, void*);
    static void OnInsertText(GtkEditable*, char*, int, int*, void*);
    static void OnDeleteText(GtkEditable*, int, int, void*);
    static void OnChanged(GtkEditable*, void*);

    Link link_;
    std::string dataField_;
    bool readOnly_ = false;
    TEditCharCase charCase_ = TEditCharCase::ecNormal;
    int maxLength_ = 0;
    bool modified_ = false;
    bool loading_ = false;     // the text is being set from the field
    bool focusInBox_ = false;  // the focus went to a box of the program's
};

}  // namespace pe
