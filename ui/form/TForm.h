// A top-level window built from its stored window description.
#pragma once

#include "data/base/TComponent.h"

#include <functional>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace pe {

class TControl;

class TForm : public TComponent {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;  // destroys the components first, then the window
    const char* ClassName() const noexcept override { return "TForm"; }

    GtkWidget* Window() const noexcept { return window_; }
    GtkWidget* ClientArea() const noexcept { return fixed_; }
    int Left() const noexcept { return left_; }
    int Top() const noexcept { return top_; }
    int ClientWidth() const noexcept { return clientWidth_; }
    int ClientHeight() const noexcept { return clientHeight_; }

    void SetProperty(const std::string& name, const PropValue& value, LoadContext& context) override;
    void Loaded() override;

    // Builds the window's components from the stored window description
    // named after the class (TForm1 -> "TFORM1"). Without one: an error when
    // RequireDerivedFormResource is set, else an empty window.
    void LoadFromStoredDescription();

    void AddControl(TControl* control);
    void RemoveControl(TControl* control) noexcept;

    // Shows the window and gives the first control in tab order the focus.
    void Show();
    // The window's close request: asks the application to terminate.
    bool CloseRequested();

private:
    void ApplyGeometry();
    void ApplyTabOrder();

    GtkWidget* window_ = nullptr;
    GtkWidget* fixed_ = nullptr;
    std::string caption_;
    int left_ = 0, top_ = 0, clientWidth_ = 0, clientHeight_ = 0;
    std::vector<TControl*> controls_;
    bool shown_ = false;
};

// Set by the entry: a window class without a stored description cannot be
// created.
extern bool RequireDerivedFormResource;

// What closing a form's window does (the application terminates).
void SetFormCloseHandler(std::function<void()> handler);

}  // namespace pe
