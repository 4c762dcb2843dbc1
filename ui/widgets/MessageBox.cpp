/*
 * Turns a request into a modal GTK dialog, waits for the answer in a nested loop and maps GTK's
 * numeric response back to the result of the chosen button. An installed hook answers in place of
 * the dialog. Hook, title and open count are process-wide; ShowErrorMessage copies the title as it
 * stands at the call, so it has to be set earlier.
 */
#include "ui/widgets/MessageBox.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <utility>

namespace pe {

namespace {

MessageBoxHook& Hook()
{
    static MessageBoxHook hook;
    return hook;
}

// A count, not a flag: the nested loop can open a second box over the first, and closing it goes
// from 2 to 1, so MessageBoxShowing stays true.
int boxesOpen = 0;

std::string& Title()
{
    static std::string title;
    return title;
}

// Counts the box as open for as long as it is shown.
struct OpenBox {
    OpenBox() noexcept { ++boxesOpen; }
    ~OpenBox() { --boxesOpen; }
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;
};

// Response ids: the button's index + 1; closing gives GTK_RESPONSE_DELETE_EVENT.
ModalResult ResultOfResponse(const MessageBoxRequest& request, gint response)
{
    // With two buttons, response 2 picks buttons[1]. GTK's own responses are negative and fall
    // through to None.
    if (response >= 1 && response <= static_cast<gint>(request.buttons.size()))
        return request.buttons[response - 1].result;
    return ModalResult::None;
}

gboolean OnKeyPress(GtkWidget* dialog, GdkEventKey* event, gpointer data)
{
    // Runs before GtkDialog's own Escape binding, which would close the box and so answer None;
    // TRUE stops the key there.
    if (event->keyval == GDK_KEY_Escape) {
        gtk_dialog_response(GTK_DIALOG(dialog), GPOINTER_TO_INT(data));
        return TRUE;
    }
    return FALSE;
}

}  // namespace

void SetMessageBoxHook(MessageBoxHook hook)
{
    Hook() = std::move(hook);
}

bool MessageBoxShowing() noexcept
{
    return boxesOpen > 0;
}

void SetMessageBoxTitle(std::string title)
{
    Title() = std::move(title);
}

const std::string& MessageBoxTitle() noexcept
{
    return Title();
}

void ShowErrorMessage(const std::string& text, GtkWidget* widget)
{
    MessageBoxRequest request;
    request.kind = MessageKind::Error;
    request.title = MessageBoxTitle();
    request.text = text;
    request.buttons = {{"gtk-ok", ModalResult::OK}};
    request.defaultButton = 0;
    request.escapeResult = ModalResult::OK;
    GtkWidget* top = widget ? gtk_widget_get_toplevel(widget) : nullptr;
    // For a widget not yet placed in a window, GTK returns its topmost ancestor, which cannot
    // serve as a parent window.
    request.transientFor = top && gtk_widget_is_toplevel(top) ? top : nullptr;
    ShowMessageBox(request);
}

ModalResult ShowMessageBox(const MessageBoxRequest& request)
{
    // Counted before the hook is asked, so a hooked box also shows as open.
    const OpenBox open;
    if (Hook())
        return Hook()(request);

    GtkWidget* dialog = gtk_message_dialog_new(
        request.transientFor ? GTK_WINDOW(request.transientFor) : nullptr, GTK_DIALOG_MODAL,
        request.kind == MessageKind::Error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
        request.text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), request.transientFor != nullptr);
    // Stays in force when no button carries escapeResult: Escape then answers None, like closing.
    // If several carry it, the last one wins.
    int escapeResponse = GTK_RESPONSE_DELETE_EVENT;
    for (std::size_t i = 0; i < request.buttons.size(); ++i) {
        const MessageButton& button = request.buttons[i];
        GtkWidget* widget =
            gtk_dialog_add_button(GTK_DIALOG(dialog), button.label.c_str(), static_cast<gint>(i + 1));
        if (static_cast<int>(i) == request.defaultButton) {
            gtk_widget_set_can_default(widget, TRUE);
            gtk_widget_grab_default(widget);
            gtk_widget_grab_focus(widget);
        }
        if (button.result == request.escapeResult)
            escapeResponse = static_cast<int>(i + 1);
    }
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), request.defaultButton + 1);
    g_signal_connect(dialog, "key-press-event", G_CALLBACK(OnKeyPress), GINT_TO_POINTER(escapeResponse));
    gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return ResultOfResponse(request, response);
}

}  // namespace pe
