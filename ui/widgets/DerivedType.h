// A GObject type derived at run time from a parent known only then (the
// accessible type an accessibility module gives a widget class).
#pragma once

#include <glib-object.h>

namespace pe {

// Registers name as a static type below parent, with parent's class and
// instance sizes and classInit as its class initialiser.
GType DeriveType(GType parent, const char* name, GClassInitFunc classInit) noexcept;

}  // namespace pe
