/*
 * Creates the table accessible for a widget and reports the type such an object will have; both
 * come from TableType(), so the reported type and the created object agree.
 */
#include "ui/grid/accessible/GridAccessibleFactory.h"

#include "ui/grid/accessible/GridAccessibleTable.h"

G_DEFINE_TYPE(PeGridAccessibleFactory, pe_grid_accessible_factory, ATK_TYPE_OBJECT_FACTORY)

static AtkObject* pe_grid_accessible_factory_create(GObject* object)
{
    AtkObject* accessible = ATK_OBJECT(g_object_new(pe::gridaccessible::TableType(), nullptr));
    // Runs the table class's initialize with the widget as its data; the new reference passes to
    // the caller.
    atk_object_initialize(accessible, object);
    return accessible;
}

static GType pe_grid_accessible_factory_accessible_type()
{
    return pe::gridaccessible::TableType();
}

static void pe_grid_accessible_factory_class_init(PeGridAccessibleFactoryClass* klass)
{
    AtkObjectFactoryClass* factory = ATK_OBJECT_FACTORY_CLASS(klass);
    factory->create_accessible = pe_grid_accessible_factory_create;
    factory->get_accessible_type = pe_grid_accessible_factory_accessible_type;
}

static void pe_grid_accessible_factory_init(PeGridAccessibleFactory*) {}
