/*
 * Defines the widget type the grid is drawn in and routes requests for its accessible to the
 * grid's factory. Destroying the widget cuts its links to the accessible's state, the controller
 * and the editor. The name lasts until finalize.
 */
#include "ui/grid/accessible/GridArea.h"

#include "ui/grid/accessible/GridAccessibleFactory.h"
#include "ui/grid/accessible/GridAccessibleState.h"

namespace pe::gridaccessible {

PeGridArea* AreaOf(GtkWidget* widget)
{
    return widget && G_TYPE_CHECK_INSTANCE_TYPE(widget, pe_grid_area_get_type())
               ? reinterpret_cast<PeGridArea*>(widget)
               : nullptr;
}

}  // namespace pe::gridaccessible

namespace pe {
namespace {

using gridaccessible::Detach;

void AreaDestroy(GtkObject* object)
{
    PeGridArea* area = reinterpret_cast<PeGridArea*>(object);
    // Detach makes the state stop listening to the controller, so it runs before that pointer is
    // cleared.
    if (area->table)
        Detach(*area->table);
    area->controller = nullptr;
    // The weak pointer is a field of this widget; left registered, the editor's later end would
    // write into freed memory.
    if (area->editor)
        g_object_remove_weak_pointer(G_OBJECT(area->editor), reinterpret_cast<gpointer*>(&area->editor));
    area->editor = nullptr;
    GTK_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->destroy(object);
}

void AreaFinalize(GObject* object)
{
    g_free(reinterpret_cast<PeGridArea*>(object)->accessibleName);
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

}  // namespace
}  // namespace pe

G_DEFINE_TYPE(PeGridArea, pe_grid_area, GTK_TYPE_DRAWING_AREA)

static void pe_grid_area_class_init(PeGridAreaClass* klass)
{
    GTK_OBJECT_CLASS(klass)->destroy = pe::AreaDestroy;
    G_OBJECT_CLASS(klass)->finalize = pe::AreaFinalize;
    // Only the type is recorded; the factory and the accessible are made
    // when an assistive technology first asks for the area's accessible.
    atk_registry_set_factory_type(atk_get_default_registry(), G_TYPE_FROM_CLASS(klass),
                                  pe_grid_accessible_factory_get_type());
}

// GObject zeroes new instances, so the pointers start out null.
static void pe_grid_area_init(PeGridArea*) {}
