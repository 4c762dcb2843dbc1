// What GTK 2's one-line entry can hold, shared by the edit box and the
// grid's cell editor. The entry keeps its text in a buffer of at most 65,535
// bytes, its terminating NUL included, and cuts whatever goes beyond without
// a word; the controls refuse such text whole instead, with a message.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

typedef struct _GtkWidget GtkWidget;

namespace pe {

inline constexpr std::size_t kEntryMaxTextBytes = 65534;
inline constexpr const char* kTextTooLongMessage = "Text too long for the edit box";

// Whether the entry can take inserted more bytes besides its present text.
bool EntryCanTake(GtkWidget* entry, std::size_t inserted) noexcept;

// Tells the user that the text was refused (an error box with OK).
void ShowTextTooLong(GtkWidget* entry);

// Takes over the entry's paste (Ctrl+V, Shift+Insert, the context menu):
// the clipboard's text replaces the selection and the caret goes after it,
// as GTK does, but only when accept takes the text (otherwise it is dropped
// silently) and the result fits (otherwise the message is shown). Either way
// a refused paste changes nothing, the selection included.
void CheckPastes(GtkWidget* entry, std::function<bool(const std::string&)> accept);

}  // namespace pe
