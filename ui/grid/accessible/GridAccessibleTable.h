// The grid's accessible: an ATK table (named, with its column headers) whose
// cells are made on demand, the current cell its one selected child. Its
// type is derived at run time from the accessible type the loaded module
// gives plain widgets.
#pragma once

#include <glib-object.h>

namespace pe::gridaccessible {

// The table's type, registered when first asked for.
GType TableType();

}  // namespace pe::gridaccessible
