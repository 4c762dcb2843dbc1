// The keys of the window's keyboard events as the grid's key table knows
// them.
#pragma once

#include "ui/grid/model/GridKeyTable.h"

#include <gdk/gdk.h>

namespace pe {

// The key as the grid sees it: a key of the table, Ctrl+C, a printable
// character, or another key.
GridKeyEvent TranslateKey(const GdkEventKey* event);

}  // namespace pe
