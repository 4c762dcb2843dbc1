/*
 * Answers ATK's questions about one column header: its child index, states and extents. Each call
 * finds the controller anew through ControllerOf, so no geometry is cached here. States and
 * extents share HeaderRect, whose failure gives a defunct header or empty extents.
 */
#include "ui/grid/accessible/GridAccessibleHeader.h"

#include "ui/grid/accessible/GridAccessibleState.h"

namespace pe::gridaccessible {
namespace {

// The headers are the table's first children, in column order.
gint HeaderIndexInParent(AtkObject* object)
{
    auto* header = reinterpret_cast<PeGridHeader*>(object);
    GridController* grid = ControllerOf(header->state);
    // ControllerOf accepts a null state, so a dropped header gets -1 here.
    return grid && header->column < ColumnCount(*grid) ? header->column : -1;
}

// The title cell of the header's column, in the drawing area; false when
// the column is gone.
bool HeaderRect(AtkObject* object, GridRect& rect)
{
    auto* header = reinterpret_cast<PeGridHeader*>(object);
    GridController* grid = ControllerOf(header->state);
    if (!grid || header->column >= grid->Layout().ColumnCount())
        return false;
    rect = grid->Layout().TitleRect(header->column);
    return true;
}

AtkStateSet* HeaderRefStateSet(AtkObject* object)
{
    AtkStateSet* set = atk_state_set_new();
    GridRect r;
    if (!HeaderRect(object, r)) {
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
        return set;
    }
    for (AtkStateType type : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE})
        atk_state_set_add_state(set, type);
    // Showing while some of its title is in view, right of the indicator.
    const GridLayout& layout = ControllerOf(reinterpret_cast<PeGridHeader*>(object)->state)->Layout();
    // With FixedWidth 20, a title at x -40 and 60 wide ends at 20 and is not showing; one pixel
    // wider, it is.
    if (r.x + r.width > layout.FixedWidth() && r.x < layout.ClientWidth() && r.height > 0)
        atk_state_set_add_state(set, ATK_STATE_SHOWING);
    return set;
}

void HeaderExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords)
{
    *x = *y = *width = *height = 0;
    auto* header = reinterpret_cast<PeGridHeader*>(component);
    GridRect r;
    // HeaderRect goes first: its success proves state is not null before the table is read. On
    // failure the zeros stand.
    if (!HeaderRect(ATK_OBJECT(component), r) || !ATK_IS_COMPONENT(header->state->table))
        return;
    gint tx = 0, ty = 0, tw = 0, th = 0;
    // The table answers in the coordinates asked for: a title at x 40 in a table at 100 lies at
    // 140.
    atk_component_get_extents(ATK_COMPONENT(header->state->table), &tx, &ty, &tw, &th, coords);
    *x = tx + r.x;
    *y = ty + r.y;
    *width = r.width;
    *height = r.height;
}

void HeaderComponentInit(gpointer iface, gpointer)
{
    static_cast<AtkComponentIface*>(iface)->get_extents = HeaderExtents;
}

}  // namespace
}  // namespace pe::gridaccessible

G_DEFINE_TYPE_WITH_CODE(PeGridHeader, pe_grid_header, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, pe::gridaccessible::HeaderComponentInit))

static void pe_grid_header_class_init(PeGridHeaderClass* klass)
{
    ATK_OBJECT_CLASS(klass)->get_index_in_parent = pe::gridaccessible::HeaderIndexInParent;
    ATK_OBJECT_CLASS(klass)->ref_state_set = pe::gridaccessible::HeaderRefStateSet;
}

// GObject zero-fills the instance, so the header reads as defunct until HeaderAt sets its state.
static void pe_grid_header_init(PeGridHeader*) {}
