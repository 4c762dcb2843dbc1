/*
 * Connects the grid's view to its accessible table through the fields of the drawing area. The
 * area exists from the start but its table may not, so the functions here test for it and
 * otherwise do nothing to it.
 */
#include "ui/grid/accessible/GridAccessible.h"

#include "ui/grid/accessible/GridAccessibleState.h"
#include "ui/grid/accessible/GridArea.h"

#include <atk/atk.h>
#include <gtk/gtk.h>

namespace pe {

using gridaccessible::AreaOf;
using gridaccessible::Detach;

GtkWidget* NewGridArea(GridController* controller, const std::string& name)
{
    GtkWidget* widget = GTK_WIDGET(g_object_new(pe_grid_area_get_type(), nullptr));
    PeGridArea* area = AreaOf(widget);
    area->controller = controller;
    area->accessibleName = g_strdup(name.c_str());
    return widget;
}

void SetGridAreaEditor(GtkWidget* widget, GtkWidget* editor) noexcept
{
    PeGridArea* area = AreaOf(widget);
    if (!area)
        return;
    // The weak pointer clears area->editor when the editor is finalized. The old registration has
    // to go before the field is overwritten, or the old editor's end would clear the new pointer.
    if (area->editor)
        g_object_remove_weak_pointer(G_OBJECT(area->editor), reinterpret_cast<gpointer*>(&area->editor));
    area->editor = editor;
    if (editor)
        g_object_add_weak_pointer(G_OBJECT(editor), reinterpret_cast<gpointer*>(&area->editor));
}

void DetachGridArea(GtkWidget* widget) noexcept
{
    PeGridArea* area = AreaOf(widget);
    if (!area)
        return;
    if (area->table)
        Detach(*area->table);
    area->controller = nullptr;
}

void GridAccessibleHold(GtkWidget* widget, bool hold) noexcept
{
    PeGridArea* area = AreaOf(widget);
    if (area && area->table)
        gridaccessible::Hold(*area->table, hold);
}

}  // namespace pe
