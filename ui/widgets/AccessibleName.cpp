#include "ui/widgets/AccessibleName.h"

#include <atk/atk.h>

namespace pe {

void SetAccessibleName(GtkWidget* widget, const std::string& name) noexcept
{
    if (!widget)
        return;
    AtkObjectFactory* factory = atk_registry_get_factory(atk_get_default_registry(), G_OBJECT_TYPE(widget));
    if (!factory || G_TYPE_CHECK_INSTANCE_TYPE(factory, ATK_TYPE_NO_OP_OBJECT_FACTORY))
        return;  // no accessibility module loaded
    atk_object_set_name(gtk_widget_get_accessible(widget), name.c_str());
}

}  // namespace pe
