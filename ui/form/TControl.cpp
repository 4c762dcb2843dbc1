/*
 * Keeps a control's stored geometry and its GTK widget in step. Setters only record numbers and
 * then call ApplyBounds, which does nothing until SetWidget has supplied a widget and moves it
 * only once it sits in the form's client area. Properties may therefore arrive before or after
 * placement.
 */
#include "ui/form/TControl.h"

#include "ui/form/TForm.h"

#include <gtk/gtk.h>

namespace pe {

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl()
{
    // The form must let go first, because RemoveControl still uses the widget.
    if (parent_)
        parent_->RemoveControl(this);
    if (widget_) {
        gtk_widget_destroy(widget_);
        g_object_unref(widget_);
    }
}

void TControl::SetWidget(GtkWidget* widget)
{
    widget_ = widget;
    // Our own reference: the widget lives until the control is destroyed,
    // whatever its container does.
    g_object_ref_sink(widget_);
    ApplyBounds();
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    ApplyBounds();
}

void TControl::ApplyBounds()
{
    if (!widget_)
        return;
    // A positive automatic height overrides the stored one, which is kept in height_.
    int height = AutoHeight() > 0 ? AutoHeight() : height_;
    gtk_widget_set_size_request(widget_, width_, height);
    // gtk_fixed_move is valid only for a child of that container.
    if (parent_ && gtk_widget_get_parent(widget_) == parent_->ClientArea())
        gtk_fixed_move(GTK_FIXED(parent_->ClientArea()), widget_, left_, top_);
}

bool TControl::Focused() const noexcept
{
    GtkWidget* focus = FocusWidget();
    return focus && gtk_widget_has_focus(focus);
}

void TControl::SetFocus()
{
    if (GtkWidget* focus = FocusWidget())
        gtk_widget_grab_focus(focus);
}

void TControl::SetProperty(const std::string& name, const PropValue& value, LoadContext& context)
{
    if (name == "Left")
        left_ = static_cast<int>(value.AsInteger(name));
    else if (name == "Top")
        top_ = static_cast<int>(value.AsInteger(name));
    else if (name == "Width")
        width_ = static_cast<int>(value.AsInteger(name));
    else if (name == "Height")
        height_ = static_cast<int>(value.AsInteger(name));
    else if (name == "TabOrder")
        tabOrder_ = static_cast<int>(value.AsInteger(name));
    else
        return TComponent::SetProperty(name, value, context);
    ApplyBounds();
}

void TControl::SetParentComponent(TComponent* parent)
{
    auto* form = dynamic_cast<TForm*>(parent);
    if (!form)
        return TComponent::SetParentComponent(parent);
    parent_ = form;
    // The form puts the widget into its container, so SetWidget must have run by now.
    form->AddControl(this);
    ApplyBounds();
}

}  // namespace pe
