#include "ui/grid/accessible/GridAccessible.h"

#include "ui/grid/accessible/GridAccessibleState.h"
#include "ui/grid/accessible/GridArea.h"

#include <atk/atk.h>
#include <gtk/gtk.h>

#include <algorithm>

namespace pe {

using gridaccessible::AreaOf;
using gridaccessible::Detach;
using gridaccessible::Sync;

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
    if (!area)
        return;
    area->hold = std::max(0, area->hold + (hold ? 1 : -1));
    if (area->hold == 0 && area->table)
        Sync(*area->table);
}

void GridAccessibleEvent(GtkWidget* widget, const GridEvent& event) noexcept
{
    PeGridArea* area = AreaOf(widget);
    if (area && area->table)
        gridaccessible::Apply(*area->table, event);
}

void GridAccessibleUpdate(GtkWidget* widget) noexcept
{
    PeGridArea* area = AreaOf(widget);
    if (area && area->table)
        Sync(*area->table);
}

}  // namespace pe
