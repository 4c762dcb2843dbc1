// Modal message boxes. Every box of the program goes through ShowMessageBox,
// which tests can answer without a human.
#pragma once

#include <functional>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace pe {

enum class MessageKind { Error, Question };
enum class ModalResult { None, OK, Cancel, Abort };  // None: closed by the window manager

struct MessageButton {
    std::string label;  // a GTK stock id ("gtk-ok", "gtk-cancel") or a plain label
    ModalResult result;
};

struct MessageBoxRequest {
    MessageKind kind = MessageKind::Error;
    std::string title;
    std::string text;
    std::vector<MessageButton> buttons;              // in display order
    int defaultButton = 0;                           // index into buttons, taken by Enter
    ModalResult escapeResult = ModalResult::Cancel;  // what Escape answers
    GtkWidget* transientFor = nullptr;               // the window the box stays above
};

// Shows the box centred on the screen and runs a nested loop until it is
// answered. Escape answers escapeResult; closing the box answers None.
ModalResult ShowMessageBox(const MessageBoxRequest& request);

// True while a box of the program is open. The keyboard focus going to such
// a box is not the user leaving a control: the controls keep their state and
// take the focus back when the box is answered.
bool MessageBoxShowing() noexcept;

// The title of the program's own message boxes (the application's title).
void SetMessageBoxTitle(std::string title);
const std::string& MessageBoxTitle() noexcept;

// A message about the user's last action: an error box with the text and an
// OK button, above the window of widget (when it is in one).
void ShowErrorMessage(const std::string& text, GtkWidget* widget);

// Replaces the box by a function (tests); an empty function restores it.
using MessageBoxHook = std::function<ModalResult(const MessageBoxRequest&)>;
void SetMessageBoxHook(MessageBoxHook hook);

}  // namespace pe
