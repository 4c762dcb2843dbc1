/*
 * Replaces an entry's own paste with one that is checked before anything is edited. CheckPastes
 * stores the accept function on the widget and connects the signals; a paste then requests the
 * clipboard's text, which OnPasteText passes to Paste. The accept function belongs to the widget
 * and goes when the entry is destroyed, so a late answer finds none and is dropped.
 */
#include "ui/widgets/EntryText.h"

#include "ui/widgets/ErrorSink.h"
#include "ui/widgets/MessageBox.h"

#include <gtk/gtk.h>

#include <cstring>
#include <utility>

namespace pe {

namespace {

constexpr const char* kAcceptKey = "playlistedit-paste-accept";

using Accept = std::function<bool(const std::string&)>;

// The byte count of the text between two character positions.
std::size_t BytesBetween(const char* text, int from, int to)
{
    // GTK counts positions in characters but the limit is in bytes: one selected "é" gives 2.
    const char* start = g_utf8_offset_to_pointer(text, from);
    const char* end = g_utf8_offset_to_pointer(text, to);
    return static_cast<std::size_t>(end - start);
}

void Paste(GtkWidget* widget, const Accept& accept, const std::string& text)
{
    GtkEditable* editable = GTK_EDITABLE(widget);
    // An editor closed (hidden) before the text arrived takes nothing.
    if (!gtk_widget_get_mapped(widget) || !gtk_editable_get_editable(editable) || text.empty() ||
        (accept && !accept(text)))
        return;
    int start = 0, end = 0;
    const bool selected = gtk_editable_get_selection_bounds(editable, &start, &end) && start != end;
    const char* current = gtk_entry_get_text(GTK_ENTRY(widget));
    // The selection is about to go, so its bytes are free: 65,530 present with 10 selected keeps
    // 65,520 and leaves room for 14.
    const std::size_t kept = std::strlen(current) - (selected ? BytesBetween(current, start, end) : 0);
    // Testing kept first stops the unsigned subtraction from wrapping round.
    if (kept > kEntryMaxTextBytes || text.size() > kEntryMaxTextBytes - kept) {
        ShowTextTooLong(widget);
        return;
    }
    if (selected)
        gtk_editable_delete_text(editable, start, end);
    // Read after the deletion, which moves the caret; the insertion then advances it past the new
    // text.
    int position = gtk_editable_get_position(editable);
    gtk_editable_insert_text(editable, text.data(), static_cast<gint>(text.size()), &position);
    gtk_editable_set_position(editable, position);
}

void OnPasteText(GtkClipboard*, const gchar* text, gpointer data)
{
    GtkWidget* widget = GTK_WIDGET(data);
    // The control drops its part when the entry is destroyed.
    const auto* accept = static_cast<const Accept*>(g_object_get_data(G_OBJECT(widget), kAcceptKey));
    if (accept && text)
        GuardedCall([&] { Paste(widget, *accept, text); });
    // Releases the reference OnPasteClipboard took, on every path.
    g_object_unref(widget);
}

void OnPasteClipboard(GtkWidget* widget, gpointer)
{
    g_signal_stop_emission_by_name(widget, "paste-clipboard");
    // The text may arrive after the entry is destroyed; this reference keeps the pointer valid
    // until then.
    g_object_ref(widget);
    gtk_clipboard_request_text(gtk_widget_get_clipboard(widget, GDK_SELECTION_CLIPBOARD), OnPasteText,
                               widget);
}

void OnDestroy(GtkWidget* widget, gpointer)
{
    // Setting null runs the deleter given in CheckPastes.
    g_object_set_data(G_OBJECT(widget), kAcceptKey, nullptr);
}

}  // namespace

bool EntryCanTake(GtkWidget* entry, std::size_t inserted) noexcept
{
    const std::size_t present = std::strlen(gtk_entry_get_text(GTK_ENTRY(entry)));
    // With 65,530 bytes present, 4 more fit and 5 do not.
    return present <= kEntryMaxTextBytes && inserted <= kEntryMaxTextBytes - present;
}

void ShowTextTooLong(GtkWidget* entry)
{
    ShowErrorMessage(kTextTooLongMessage, entry);
}

void CheckPastes(GtkWidget* entry, std::function<bool(const std::string&)> accept)
{
    g_object_set_data_full(G_OBJECT(entry), kAcceptKey, new Accept(std::move(accept)),
                           [](gpointer data) { delete static_cast<Accept*>(data); });
    g_signal_connect(entry, "paste-clipboard", G_CALLBACK(OnPasteClipboard), nullptr);
    g_signal_connect(entry, "destroy", G_CALLBACK(OnDestroy), nullptr);
}

}  // namespace pe
