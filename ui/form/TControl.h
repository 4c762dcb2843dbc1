// Visible controls: a component with a GTK widget placed at a fixed position
// in its form's client area.
#pragma once

#include "data/base/TComponent.h"

typedef struct _GtkWidget GtkWidget;

namespace pe {

class TForm;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;  // destroys the widget
    const char* ClassName() const noexcept override { return "TControl"; }

    int Left() const noexcept { return left_; }
    int Top() const noexcept { return top_; }
    int TabOrder() const noexcept { return tabOrder_; }
    void SetBounds(int left, int top, int width, int height);

    // The control's outermost widget, created by the subclass's constructor
    // through SetWidget.
    GtkWidget* Widget() const noexcept { return widget_; }
    // The widget that takes the keyboard focus.
    virtual GtkWidget* FocusWidget() const noexcept { return widget_; }
    bool Focused() const noexcept;
    void SetFocus();

    // Left, Top, Width, Height, TabOrder.
    void SetProperty(const std::string& name, const PropValue& value, LoadContext& context) override;
    // A control read inside a form is placed on it.
    void SetParentComponent(TComponent* parent) override;

protected:
    void SetWidget(GtkWidget* widget);
    // The height the control takes when its Height is not fixed (0 keeps the
    // stored height).
    virtual int AutoHeight() const { return 0; }
    void ApplyBounds();

private:
    GtkWidget* widget_ = nullptr;
    TForm* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0, tabOrder_ = -1;
};

}  // namespace pe
