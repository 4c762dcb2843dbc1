#include "ui/widgets/FocusedEntry.h"

#include "ui/widgets/DerivedType.h"

#include <atk/atk.h>
#include <gtk/gtk.h>

struct PeFocusedEntry {
    GtkEntry parent;
};
struct PeFocusedEntryClass {
    GtkEntryClass parent_class;
};
struct PeFocusedEntryFactory {
    AtkObjectFactory parent;
};
struct PeFocusedEntryFactoryClass {
    AtkObjectFactoryClass parent_class;
};

extern "C" GType pe_focused_entry_get_type();
extern "C" GType pe_focused_entry_factory_get_type();

namespace {

gpointer accessibleParentClass = nullptr;

AtkStateSet* RefStateSet(AtkObject* object)
{
    AtkStateSet* set = ATK_OBJECT_CLASS(accessibleParentClass)->ref_state_set(object);
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
    // Until that idle the module also still calls the entry the keyboard
    // just left focused: the state follows the keyboard alone.
    if (set && widget) {
        if (gtk_widget_has_focus(widget))
            atk_state_set_add_state(set, ATK_STATE_FOCUSED);
        else
            atk_state_set_remove_state(set, ATK_STATE_FOCUSED);
    }
    return set;
}

void AccessibleClassInit(gpointer klass, gpointer)
{
    accessibleParentClass = g_type_class_peek_parent(klass);
    ATK_OBJECT_CLASS(klass)->ref_state_set = RefStateSet;
}

// The accessible type the loaded module makes for an entry (GAIL's, with its
// text, actions and events); invalid without a module.
GType ModuleEntryAccessibleType()
{
    AtkObjectFactory* factory = atk_registry_get_factory(atk_get_default_registry(), GTK_TYPE_ENTRY);
    const GType type = factory ? atk_object_factory_get_accessible_type(factory) : G_TYPE_INVALID;
    return type != G_TYPE_INVALID && g_type_is_a(type, GTK_TYPE_ACCESSIBLE) ? type : G_TYPE_INVALID;
}

// Derived, at run time, from the module's entry accessible.
GType AccessibleType()
{
    static GType type = 0;
    if (type)
        return type;
    const GType parent = ModuleEntryAccessibleType();
    type = pe::DeriveType(parent, "PeFocusedEntryAccessible", AccessibleClassInit);
    return type;
}

}  // namespace

G_DEFINE_TYPE(PeFocusedEntry, pe_focused_entry, GTK_TYPE_ENTRY)
G_DEFINE_TYPE(PeFocusedEntryFactory, pe_focused_entry_factory, ATK_TYPE_OBJECT_FACTORY)

static void pe_focused_entry_class_init(PeFocusedEntryClass*) {}

static void pe_focused_entry_init(PeFocusedEntry*) {}

static AtkObject* pe_focused_entry_factory_create(GObject* object)
{
    AtkObject* accessible = ATK_OBJECT(g_object_new(AccessibleType(), nullptr));
    atk_object_initialize(accessible, object);
    return accessible;
}

static GType pe_focused_entry_factory_accessible_type()
{
    return AccessibleType();
}

static void pe_focused_entry_factory_class_init(PeFocusedEntryFactoryClass* klass)
{
    AtkObjectFactoryClass* factory = ATK_OBJECT_FACTORY_CLASS(klass);
    factory->create_accessible = pe_focused_entry_factory_create;
    factory->get_accessible_type = pe_focused_entry_factory_accessible_type;
}

static void pe_focused_entry_factory_init(PeFocusedEntryFactory*) {}

namespace pe {

GtkWidget* NewFocusedEntry()
{
    // Only with a module loaded: otherwise the entry's accessible is the
    // registry's default, as for any GtkEntry.
    static bool registered = false;
    const GType type = pe_focused_entry_get_type();
    if (!registered && ModuleEntryAccessibleType() != G_TYPE_INVALID) {
        atk_registry_set_factory_type(atk_get_default_registry(), type, pe_focused_entry_factory_get_type());
        registered = true;
    }
    return GTK_WIDGET(g_object_new(type, nullptr));
}

}  // namespace pe
