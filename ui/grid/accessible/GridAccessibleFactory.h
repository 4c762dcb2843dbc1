// The ATK factory registered for the grid's drawing area: it makes the
// area's accessible, the table, when an assistive technology first asks.
#pragma once

#include <atk/atk.h>

struct PeGridAccessibleFactory {
    AtkObjectFactory parent;
};
struct PeGridAccessibleFactoryClass {
    AtkObjectFactoryClass parent_class;
};

extern "C" GType pe_grid_accessible_factory_get_type();
