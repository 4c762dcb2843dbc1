/*
 * Registers a GObject type that differs from its parent only in its class initialiser.
 */
#include "ui/widgets/DerivedType.h"

namespace pe {

GType DeriveType(GType parent, const char* name, GClassInitFunc classInit) noexcept
{
    GTypeQuery query;
    g_type_query(parent, &query);
    GTypeInfo info{};
    // GObject refuses sizes smaller than the parent's.
    info.class_size = static_cast<guint16>(query.class_size);
    info.class_init = classInit;
    info.instance_size = static_cast<guint16>(query.instance_size);
    return g_type_register_static(parent, name, &info, GTypeFlags(0));
}

}  // namespace pe
