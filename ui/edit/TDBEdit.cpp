/*
 * Keeps a GTK entry and a dataset field in step in both directions. Notifications from the data
 * link and the arrival of the focus load the field into the entry through Reload. Typing passes
 * through the insert and delete handlers, which ask for edit state before the text changes, and
 * then through OnChanged, which sets modified_. WriteText carries the text back when the focus
 * leaves or the link asks for the data. While loading_ is set, the handlers let the program's own
 * text changes pass without asking for edit state or marking the text as changed.
 */
#include "ui/edit/TDBEdit.h"

#include "data/base/Exceptions.h"
#include "data/dataset/TDataSet.h"
#include "data/dataset/TField.h"
#include "ui/widgets/AccessibleName.h"
#include "ui/widgets/EntryText.h"
#include "ui/widgets/ErrorSink.h"
#include "ui/widgets/FocusedEntry.h"
#include "ui/widgets/MessageBox.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <cstring>

namespace pe {

namespace {

TDBEdit* Self(void* data)
{
    return static_cast<TDBEdit*>(data);
}

}  // namespace

TDBEdit::TDBEdit(TComponent* owner) : TControl(owner), link_(*this)
{
    // Named and focused for screen readers as soon as it has the keyboard.
    GtkWidget* entry = NewFocusedEntry();
    gtk_widget_show(entry);
    g_signal_connect(entry, "button-press-event", G_CALLBACK(OnButtonPress), this);
    g_signal_connect(entry, "key-press-event", G_CALLBACK(OnKeyPress), this);
    // After the accessibility module has told of the focus: a screen reader
    // that hears of the new text and selection first takes the box as
    // already presented and never says its name.
    g_signal_connect_after(entry, "focus-in-event", G_CALLBACK(OnFocusIn), this);
    g_signal_connect(entry, "focus-out-event", G_CALLBACK(OnFocusOut), this);
    g_signal_connect(entry, "insert-text", G_CALLBACK(OnInsertText), this);
    g_signal_connect(entry, "delete-text", G_CALLBACK(OnDeleteText), this);
    g_signal_connect(entry, "changed", G_CALLBACK(OnChanged), this);
    CheckPastes(entry, {});
    SetWidget(entry);
}

TDBEdit::~TDBEdit()
{
    // GTK may keep the entry alive longer than this object, so the handlers that carry this
    // pointer are cut off first.
    if (Widget())
        g_signal_handlers_disconnect_matched(Widget(), G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
    link_.SetDataSource(nullptr);
}

void TDBEdit::SetDataSource(TDataSource* source)
{
    // Setting the same source again must not reload, which would drop typed text that is not yet
    // written.
    if (source == link_.DataSource())
        return;
    link_.SetDataSource(source);
    Reload();
}

void TDBEdit::SetDataField(std::string fieldName)
{
    dataField_ = std::move(fieldName);
    SetAccessibleName(Widget(), dataField_);  // screen readers name the box by its field
    Reload();
}

// Looked up by name on each call, so no field pointer is kept that could go stale when the dataset
// closes. An exception from the lookup counts as having no field, since nothing may leave a
// noexcept method.
TField* TDBEdit::Field() const noexcept
{
    TDataSet* ds = link_.DataSet();
    if (!ds || !ds->Active() || dataField_.empty())
        return nullptr;
    try {
        return ds->FindField(dataField_);
    } catch (...) {
        return nullptr;
    }
}

void TDBEdit::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    gtk_editable_set_editable(GTK_EDITABLE(Widget()), !readOnly);
}

std::string TDBEdit::Text() const
{
    return gtk_entry_get_text(GTK_ENTRY(Widget()));
}

bool TDBEdit::CanModify() const noexcept
{
    const TField* field = Field();
    return field && link_.MayChange(readOnly_, field);
}

void TDBEdit::SetEntryText(const std::string& text)
{
    // gtk_entry_set_text emits the same delete, insert and changed signals as typing does. Without
    // the flag, merely showing a row would ask for edit state and set modified_.
    loading_ = true;
    gtk_entry_set_text(GTK_ENTRY(Widget()), text.c_str());
    loading_ = false;
}

void TDBEdit::Reload()
{
    const TField* field = Field();
    std::string text;
    if (field)
        text = (Focused() && CanModify()) ? field->Text() : field->DisplayText();
    SetEntryText(text);
    // With the flag cleared, a later WriteText does nothing, which is how a reload discards typed
    // text. Without a field the box is left empty.
    modified_ = false;
}

void TDBEdit::DataChanged()
{
    // During the link's own edit the entry keeps its text, as a reload would replace it in the
    // middle of the user's change.
    if (!link_.InOwnEdit())
        Reload();
    TellRowState(false);
}

void TDBEdit::TellRowState(bool again)
{
    const TDataSet* ds = link_.DataSet();
    // A missing or closed dataset counts as browsing, which clears the description.
    const TDataSetState state = ds && ds->Active() ? ds->State() : TDataSetState::dsBrowse;
    const char* text = state == TDataSetState::dsEdit     ? "row being edited"
                       : state == TDataSetState::dsInsert ? "new row"
                                                          : "";
    SetAccessibleDescription(Widget(), text, again);
}

void TDBEdit::Link::RecordChanged(TField* field)
{
    // A null field stands for a change not tied to one field. A change to some other field leaves
    // the text typed here alone.
    if (!field || field == owner_.Field())
        owner_.DataChanged();
}

void TDBEdit::WriteText()
{
    if (!modified_ || !link_.Editing())
        return;
    TField* field = Field();
    if (!field)
        return;
    field->SetText(Text());
    // Cleared only after SetText returns, so text the field refuses with an exception still counts
    // as changed.
    modified_ = false;
}

bool TDBEdit::BeginChange()
{
    // The order matters: a read-only or unbound box never asks the dataset for edit state.
    return CanModify() && link_.BeginChange();
}

int TDBEdit::AutoHeight() const
{
    if (!Widget())
        return 0;
    GtkRequisition requisition{0, 0};
    // The entry's own preferred size, without the size request set on it.
    int width = -1, height = -1;
    gtk_widget_get_size_request(Widget(), &width, &height);
    gtk_widget_set_size_request(Widget(), -1, -1);
    gtk_widget_size_request(Widget(), &requisition);
    // A size of -1 means unset, so a box without a size request gets none from this measurement.
    gtk_widget_set_size_request(Widget(), width, height);
    return requisition.height;
}

void TDBEdit::SetProperty(const std::string& name, const PropValue& value, LoadContext& context)
{
    if (name == "DataSource") {
        context.AddTypedReference<TDataSource>(*this, name, value, "a data source",
                                               [this](TDataSource* source) { SetDataSource(source); });
    } else if (name == "DataField") {
        SetDataField(value.AsString(name));
    } else if (name == "CharCase") {
        const std::string& charCase = value.AsIdentifier(name);
        if (charCase == "ecNormal")
            charCase_ = TEditCharCase::ecNormal;
        else if (charCase == "ecUpperCase")
            charCase_ = TEditCharCase::ecUpperCase;
        else if (charCase == "ecLowerCase")
            charCase_ = TEditCharCase::ecLowerCase;
        else
            throw EReadError::InvalidPropertyValue(Name() + ".CharCase", charCase);
    } else if (name == "MaxLength") {
        const std::int64_t length = value.AsInteger(name);
        // Checked in 64 bits before narrowing to int. GTK takes 0 as no limit and 65535 as its
        // highest, so 65536 is an error here instead of being silently cut down.
        if (length < 0 || length > 65535)
            throw EReadError::InvalidPropertyValue(Name() + ".MaxLength", std::to_string(length));
        maxLength_ = static_cast<int>(length);
        gtk_entry_set_max_length(GTK_ENTRY(Widget()), maxLength_);
    } else if (name == "ReadOnly") {
        SetReadOnly(value.AsBoolean(name));
    } else {
        TControl::SetProperty(name, value, context);
    }
}

void TDBEdit::Notification(TComponent* component) noexcept
{
    TControl::Notification(component);
    // Lets go of the data source when it is the component notified about; the reload inside
    // SetDataSource then empties the box.
    if (component && static_cast<TComponent*>(link_.DataSource()) == component)
        GuardedCall([&] { SetDataSource(nullptr); });
}

// ---------------------------------------------------------------------------
// Signal handlers; each catches at its edge.

// The first click into the box selects its whole text, as the keyboard
// focus does.
int TDBEdit::OnButtonPress(GtkWidget* widget, GdkEventButton* event, void*)
{
    // With the focus already here, GTK places the caret as usual. On the first click, returning
    // TRUE keeps GTK's own handling from moving the caret and losing the selection. The selection
    // follows the focus grab because OnFocusIn reloads the text.
    if (event->type != GDK_BUTTON_PRESS || event->button != 1 || gtk_widget_has_focus(widget))
        return FALSE;
    gtk_widget_grab_focus(widget);
    gtk_editable_select_region(GTK_EDITABLE(widget), 0, -1);
    return TRUE;
}

int TDBEdit::OnKeyPress(GtkWidget* widget, GdkEventKey* event, void* data)
{
    TDBEdit* self = Self(data);
    if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))
        return FALSE;
    switch (event->keyval) {
    case GDK_Escape:
        // When nothing is being edited, Escape is passed on for others to handle.
        if (!self->link_.Editing())
            return FALSE;
        GuardedCall([&] { self->Reload(); });
        gtk_editable_select_region(GTK_EDITABLE(widget), 0, -1);
        // The row stays being edited (or new): said again after the text.
        self->TellRowState(true);
        return TRUE;
    case GDK_Return:
    case GDK_KP_Enter:
    case GDK_ISO_Enter:
        // Swallowed, so the entry does not emit its activate signal for these keys.
        return TRUE;
    default:
        return FALSE;
    }
}

int TDBEdit::OnFocusIn(GtkWidget* widget, GdkEventFocus*, void* data)
{
    TDBEdit* self = Self(data);
    if (self->focusInBox_) {
        // Back from a box of the program's: text and selection as they were.
        self->focusInBox_ = false;
        return FALSE;
    }
    GuardedCall([&] { self->Reload(); });
    // Selected after the reload, since setting the text drops the selection.
    gtk_editable_select_region(GTK_EDITABLE(widget), 0, -1);
    return FALSE;
}

int TDBEdit::OnFocusOut(GtkWidget*, GdkEventFocus*, void* data)
{
    TDBEdit* self = Self(data);
    // A box of the program's taking the focus is not leaving the edit box:
    // what was typed stays in it, unwritten, until the user leaves.
    if (MessageBoxShowing()) {
        self->focusInBox_ = true;
        return FALSE;
    }
    // Writing must come before reloading, which clears modified_ and would lose the typed text.
    // The two calls are guarded apart, so the box shows the field's value again even when the
    // write fails.
    GuardedCall([&] { self->WriteText(); });
    GuardedCall([&] { self->Reload(); });
    return FALSE;
}

void TDBEdit::OnInsertText(GtkEditable* editable, char* text, int length, int* position, void* data)
{
    TDBEdit* self = Self(data);
    if (self->loading_)
        return;
    // Text the entry cannot hold is refused whole, before the row is touched.
    if (!EntryCanTake(GTK_WIDGET(editable),
                      length < 0 ? std::strlen(text) : static_cast<std::size_t>(length))) {
        g_signal_stop_emission_by_name(editable, "insert-text");
        ShowTextTooLong(GTK_WIDGET(editable));
        return;
    }
    // Stays false when BeginChange throws, so a failed request for edit state also drops the
    // insertion.
    bool allowed = false;
    GuardedCall([&] { allowed = self->BeginChange(); });
    if (!allowed) {
        g_signal_stop_emission_by_name(editable, "insert-text");
        return;
    }
    if (self->charCase_ == TEditCharCase::ecNormal)
        return;
    // Letters typed or pasted take the stored case.
    gchar* converted = self->charCase_ == TEditCharCase::ecUpperCase ? g_utf8_strup(text, length)
                                                                     : g_utf8_strdown(text, length);
    // With ecUpperCase, "ab" is inserted as "AB" in a nested call and the original insertion is
    // stopped. Blocking this handler keeps the nested call from entering it again, and position
    // moves past the new text. Text already in the right case, such as "AB", goes through GTK's
    // normal insertion.
    if (std::string(converted) !=
        std::string(text, length < 0 ? std::char_traits<char>::length(text) : length)) {
        g_signal_handlers_block_by_func(editable, reinterpret_cast<gpointer>(OnInsertText), data);
        gtk_editable_insert_text(editable, converted, -1, position);
        g_signal_handlers_unblock_by_func(editable, reinterpret_cast<gpointer>(OnInsertText), data);
        g_signal_stop_emission_by_name(editable, "insert-text");
    }
    g_free(converted);
}

void TDBEdit::OnDeleteText(GtkEditable* editable, int, int, void* data)
{
    TDBEdit* self = Self(data);
    if (self->loading_)
        return;
    bool allowed = false;
    GuardedCall([&] { allowed = self->BeginChange(); });
    // Stopping the signal keeps GTK's default handler from removing the text.
    if (!allowed)
        g_signal_stop_emission_by_name(editable, "delete-text");
}

void TDBEdit::OnChanged(GtkEditable*, void* data)
{
    TDBEdit* self = Self(data);
    // A refused insertion or deletion emits no changed signal, so it leaves modified_ as it was.
    if (!self->loading_)
        self->modified_ = true;
}

}  // namespace pe
