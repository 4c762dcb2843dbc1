// A real top-level window for the controls' tests under the virtual X
// server: holds widgets in a fixed container, takes the keyboard focus, and
// delivers key events the way the event loop does (to the window, which
// hands them to its focus widget).
#pragma once

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <initializer_list>

namespace pe::test {

inline bool HaveDisplay()
{
    static const bool ok = gtk_init_check(nullptr, nullptr);
    return ok;
}

// Runs every pending event and idle callback.
inline void Pump()
{
    for (int i = 0; i < 1000 && gtk_events_pending(); ++i)
        gtk_main_iteration_do(FALSE);
}

class GtkTestWindow {
public:
    GtkTestWindow()
    {
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window_), 800, 457);
        fixed_ = gtk_fixed_new();
        gtk_container_add(GTK_CONTAINER(window_), fixed_);
        // A plain entry to move the focus to, as another control would.
        other_ = gtk_entry_new();
        gtk_fixed_put(GTK_FIXED(fixed_), other_, 10, 400);
    }
    ~GtkTestWindow() { gtk_widget_destroy(window_); }
    GtkTestWindow(const GtkTestWindow&) = delete;
    GtkTestWindow& operator=(const GtkTestWindow&) = delete;

    GtkWidget* Window() const { return window_; }
    GtkWidget* Other() const { return other_; }

    void Put(GtkWidget* widget, int x, int y) { gtk_fixed_put(GTK_FIXED(fixed_), widget, x, y); }

    // Shows the window and makes it the active one, as the window manager
    // would when the user clicks it.
    void Show()
    {
        gtk_widget_show_all(window_);
        Pump();
        SetActive(true);
    }

    // The window gains or loses the keyboard focus of the display.
    void SetActive(bool active)
    {
        GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
        event->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window_)));
        event->focus_change.send_event = TRUE;
        event->focus_change.in = active;
        gtk_main_do_event(event);
        gdk_event_free(event);
        Pump();
    }

    // A key pressed while the window is active.
    void Key(guint keyval, GdkModifierType state = static_cast<GdkModifierType>(0))
    {
        GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
        event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window_)));
        event->key.send_event = TRUE;
        event->key.time = GDK_CURRENT_TIME;
        event->key.keyval = keyval;
        event->key.state = state;
        GdkKeymapKey* keys = nullptr;
        gint count = 0;
        if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_default(), keyval, &keys, &count) && count > 0) {
            event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
            event->key.group = static_cast<guint8>(keys[0].group);
        }
        g_free(keys);
        gtk_main_do_event(event);
        event->type = GDK_KEY_RELEASE;
        gtk_main_do_event(event);
        gdk_event_free(event);
        Pump();
    }

    // Types text, one key per character.
    void Type(const char* text)
    {
        for (const char* p = text; *p; p = g_utf8_next_char(p))
            Key(gdk_unicode_to_keyval(g_utf8_get_char(p)));
    }

    // A left-button click at a point of the widget's own window.
    void Click(GtkWidget* widget, int x, int y, guint button = 1)
    {
        GdkWindow* target = gtk_widget_get_window(widget);
        for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
            GdkEvent* event = gdk_event_new(type);
            event->button.window = GDK_WINDOW(g_object_ref(target));
            event->button.send_event = TRUE;
            event->button.time = GDK_CURRENT_TIME;
            event->button.x = x;
            event->button.y = y;
            event->button.button = button;
            event->button.device = gdk_device_get_core_pointer();
            gtk_main_do_event(event);
            gdk_event_free(event);
            Pump();
        }
    }

private:
    GtkWidget* window_ = nullptr;
    GtkWidget* fixed_ = nullptr;
    GtkWidget* other_ = nullptr;
};

}  // namespace pe::test
