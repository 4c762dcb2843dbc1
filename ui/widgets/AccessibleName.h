// The name and description a screen reader gives a widget.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace pe {

// Names a widget's accessible, when an accessibility module is loaded (else
// nothing is made).
void SetAccessibleName(GtkWidget* widget, const std::string& name) noexcept;
// Describes a widget's accessible (the row's state of a data control), when
// an accessibility module is loaded. With again, a description that stays
// the same is told once more: a screen reader hears a description only when
// it changes.
void SetAccessibleDescription(GtkWidget* widget, const std::string& description, bool again) noexcept;

}  // namespace pe
