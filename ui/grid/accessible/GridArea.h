// The grid's drawing area: a widget type of its own, so that an ATK factory
// can be registered for it (see GridAccessibleFactory). It carries what the
// accessible needs: the controller, the cell editor widget, the accessible's
// name, and the accessible's state once it exists.
#pragma once

#include <gtk/gtk.h>

namespace pe {
class GridController;
struct TableState;
}  // namespace pe

struct PeGridArea {
    GtkDrawingArea parent;
    pe::GridController* controller;
    GtkWidget* editor;  // weak: cleared when the editor goes
    gchar* accessibleName;
    pe::TableState* table;  // while the accessible exists
};
struct PeGridAreaClass {
    GtkDrawingAreaClass parent_class;
};

extern "C" GType pe_grid_area_get_type();

namespace pe::gridaccessible {

// The widget as the grid's area; null for any other widget.
PeGridArea* AreaOf(GtkWidget* widget);

}  // namespace pe::gridaccessible
