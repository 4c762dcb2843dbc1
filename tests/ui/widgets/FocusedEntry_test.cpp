// The edit box's entry under GTK's accessibility module, loaded into this
// test's own process: its accessible says "focused" exactly while the entry
// has the keyboard, from the moment the focus moves. A plain entry is marked
// only by the module's idle after the focus event (checked here too, so the
// test shows what it guards against), and a screen reader that reads the
// states before that idle drops the focus event and never names the box.
#include "ui/widgets/FocusedEntry.h"

#include "ui/GtkTestWindow.h"

#include <atk/atk.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>

namespace pe {
namespace {

using test::Pump;

// GTK's accessibility module, from the module folder next to the GTK
// library this process uses; false when it is not installed.
bool LoadAccessibilityModule()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&gtk_widget_get_accessible), &info) || !info.dli_fname)
        return false;
    gchar* libdir = g_path_get_dirname(info.dli_fname);
    gchar* path = g_build_filename(libdir, "gtk-2.0", "modules", "libgail.so", nullptr);
    void* module = dlopen(path, RTLD_NOW | RTLD_GLOBAL);  // stays loaded
    g_free(path);
    g_free(libdir);
    using Init = void (*)(int*, char***);
    void* init = module ? dlsym(module, "gtk_module_init") : nullptr;
    if (!init)
        return false;
    int argc = 0;
    char** argv = nullptr;
    reinterpret_cast<Init>(init)(&argc, &argv);
    return true;
}

bool Focused(GtkWidget* widget)
{
    AtkStateSet* states = atk_object_ref_state_set(gtk_widget_get_accessible(widget));
    const bool focused = atk_state_set_contains_state(states, ATK_STATE_FOCUSED);
    g_object_unref(states);
    return focused;
}

TEST(FocusedEntryTest, ItsAccessibleIsFocusedExactlyWhileItHasTheKeyboard)
{
    if (!test::HaveDisplay())
        GTEST_SKIP() << "no X display";
    ASSERT_TRUE(LoadAccessibilityModule()) << "GTK's accessibility module (gail) is not installed";
    auto window = std::make_unique<test::GtkTestWindow>();
    GtkWidget* entry = NewFocusedEntry();
    window->Put(entry, 10, 10);
    window->Show();
    ASSERT_STREQ(G_OBJECT_TYPE_NAME(gtk_widget_get_accessible(entry)), "PeFocusedEntryAccessible");
    GtkWidget* plain = window->Other();
    gtk_widget_grab_focus(plain);
    Pump();
    ASSERT_TRUE(Focused(plain));

    // No event or idle runs between the focus moving and the states read.
    gtk_widget_grab_focus(entry);
    EXPECT_TRUE(Focused(entry)) << "focused at once";
    Pump();
    EXPECT_TRUE(Focused(entry));

    gtk_widget_grab_focus(plain);
    EXPECT_FALSE(Focused(entry)) << "not focused once the keyboard left";
    EXPECT_FALSE(Focused(plain)) << "a plain entry: marked only by the module's idle";
    Pump();
    EXPECT_TRUE(Focused(plain));
    EXPECT_FALSE(Focused(entry));
}

}  // namespace
}  // namespace pe
