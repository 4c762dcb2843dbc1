// The name a screen reader gives a widget.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace pe {

// Names a widget's accessible, when an accessibility module is loaded (else
// nothing is made).
void SetAccessibleName(GtkWidget* widget, const std::string& name) noexcept;

}  // namespace pe
