#include "ui/widgets/AccessibleName.h"

#include <atk/atk.h>

namespace pe {

namespace {

// The widget's accessible, when an accessibility module is loaded; null
// otherwise (none is made).
AtkObject* LoadedAccessible(GtkWidget* widget) noexcept
{
    if (!widget)
        return nullptr;
    AtkObjectFactory* factory = atk_registry_get_factory(atk_get_default_registry(), G_OBJECT_TYPE(widget));
    if (!factory || G_TYPE_CHECK_INSTANCE_TYPE(factory, ATK_TYPE_NO_OP_OBJECT_FACTORY))
        return nullptr;
    return gtk_widget_get_accessible(widget);
}

}  // namespace

void SetAccessibleName(GtkWidget* widget, const std::string& name) noexcept
{
    if (AtkObject* accessible = LoadedAccessible(widget))
        atk_object_set_name(accessible, name.c_str());
}

void SetAccessibleDescription(GtkWidget* widget, const std::string& description, bool again) noexcept
{
    AtkObject* accessible = LoadedAccessible(widget);
    if (!accessible)
        return;
    // ATK tells no first description; an empty one first makes every
    // description after it a change a screen reader hears.
    if (!accessible->description)
        atk_object_set_description(accessible, "");
    const char* told = atk_object_get_description(accessible);
    const bool same = description == (told ? told : "");
    if (same && !(again && !description.empty()))
        return;
    if (same)
        atk_object_set_description(accessible, "");
    atk_object_set_description(accessible, description.c_str());
}

}  // namespace pe
