#include "ui/form/TForm.h"

#include "data/base/AsciiChar.h"
#include "data/base/Exceptions.h"
#include "ui/form/FormReader.h"
#include "ui/form/Resources.h"
#include "ui/form/TControl.h"
#include "ui/widgets/ErrorSink.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <optional>

namespace pe {

namespace {

std::function<void()>& CloseHandler()
{
    static std::function<void()> handler;
    return handler;
}

gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer data)
{
    GuardedCall([&] { static_cast<TForm*>(data)->CloseRequested(); });
    // The window is destroyed at shutdown, never by GTK.
    return TRUE;
}

// The window's X window was destroyed by another program (a session tool, a
// window manager that crashed, `xdotool windowclose`): the window is gone for
// good, so this is a close request that cannot be refused. Handled here, GTK
// leaves the widgets standing; they are taken down at shutdown in their
// usual order, as after a close.
gboolean OnDestroyEvent(GtkWidget*, GdkEvent*, gpointer data)
{
    GuardedCall([&] { static_cast<TForm*>(data)->CloseRequested(); });
    return TRUE;
}

}  // namespace

void SetFormCloseHandler(std::function<void()> handler)
{
    CloseHandler() = std::move(handler);
}

TForm::TForm(TComponent* owner) : TComponent(owner)
{
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(window_);
    fixed_ = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window_), fixed_);
    gtk_widget_show(fixed_);
    g_signal_connect(window_, "delete-event", G_CALLBACK(OnDeleteEvent), this);
    g_signal_connect(window_, "destroy-event", G_CALLBACK(OnDestroyEvent), this);
}

TForm::~TForm()
{
    // The controls go first, in reverse creation order, while the window
    // they sit in still exists.
    DestroyComponents();
    gtk_widget_destroy(window_);
    g_object_unref(window_);
}

bool RequireDerivedFormResource = false;

void TForm::LoadFromStoredDescription()
{
    std::string className = ClassName();
    std::string resourceName;
    for (char c : className)
        resourceName += AsciiUpper(c);
    std::optional<std::string_view> text = FindResource(resourceName);
    if (!text) {
        if (RequireDerivedFormResource)
            throw EResNotFound("Form resource " + className +
                               " not found. For resourceless forms CreateNew constructor must be used."
                               " See the global variable RequireDerivedFormResource.");
        return;
    }
    ReadComponentTree(*this, ParseFormDescription(*text));
}

void TForm::SetProperty(const std::string& name, const PropValue& value, LoadContext& context)
{
    if (name == "Left")
        left_ = static_cast<int>(value.AsInteger(name));
    else if (name == "Top")
        top_ = static_cast<int>(value.AsInteger(name));
    else if (name == "Width" || name == "ClientWidth")
        clientWidth_ = static_cast<int>(value.AsInteger(name));
    else if (name == "Height" || name == "ClientHeight")
        clientHeight_ = static_cast<int>(value.AsInteger(name));
    else if (name == "Caption")
        caption_ = value.AsString(name);
    else if (name == "LCLVersion" || name == "DesignTimePPI")
        return;  // design-time only
    else
        return TComponent::SetProperty(name, value, context);
}

void TForm::Loaded()
{
    TComponent::Loaded();
    ApplyGeometry();
    ApplyTabOrder();
}

void TForm::ApplyGeometry()
{
    gtk_window_set_title(GTK_WINDOW(window_), caption_.c_str());
    gtk_window_set_resizable(GTK_WINDOW(window_), TRUE);
    gtk_window_set_default_size(GTK_WINDOW(window_), clientWidth_, clientHeight_);
    gtk_window_move(GTK_WINDOW(window_), left_, top_);
}

void TForm::AddControl(TControl* control)
{
    controls_.push_back(control);
    gtk_fixed_put(GTK_FIXED(fixed_), control->Widget(), control->Left(), control->Top());
    gtk_widget_show(control->Widget());
}

void TForm::RemoveControl(TControl* control) noexcept
{
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
    if (control->Widget() && gtk_widget_get_parent(control->Widget()) == fixed_)
        gtk_container_remove(GTK_CONTAINER(fixed_), control->Widget());
}

void TForm::ApplyTabOrder()
{
    // GTK would order the children of a fixed container by position; the
    // stored tab order decides instead.
    std::vector<TControl*> ordered = controls_;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](TControl* a, TControl* b) { return a->TabOrder() < b->TabOrder(); });
    GList* chain = nullptr;
    for (TControl* control : ordered)
        chain = g_list_append(chain, control->Widget());
    gtk_container_set_focus_chain(GTK_CONTAINER(fixed_), chain);
    g_list_free(chain);
}

void TForm::Show()
{
    if (!shown_) {
        shown_ = true;
        gtk_widget_show(window_);
        // The first control in tab order takes the focus.
        std::vector<TControl*> ordered = controls_;
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](TControl* a, TControl* b) { return a->TabOrder() < b->TabOrder(); });
        if (!ordered.empty())
            ordered.front()->SetFocus();
    } else {
        gtk_window_present(GTK_WINDOW(window_));
    }
}

bool TForm::CloseRequested()
{
    if (CloseHandler())
        CloseHandler()();
    return true;
}

}  // namespace pe
