// A one-line entry whose accessible says "focused" exactly while the entry
// has the keyboard. GTK's accessibility module sends the focus event at once
// but marks the widget focused in its states only from an idle after it: a
// screen reader that reads the states in between (while the program still
// works through what the focus set off) finds the entry not focused, drops
// the event and never says the entry's name. Without an accessibility module
// it is a plain GtkEntry.
#pragma once

typedef struct _GtkWidget GtkWidget;

namespace pe {

GtkWidget* NewFocusedEntry();

}  // namespace pe
