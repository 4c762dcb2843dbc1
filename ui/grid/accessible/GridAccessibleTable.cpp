/*
 * Presents the grid to ATK as a table with one selected child, through a GType built at run time.
 * TableInitialize hangs a TableState on the object as qdata; callbacks fetch it with StateOf and
 * ask ControllerOf for the grid, answering with empty results once that is null. Child indexes
 * count one row of headers before the cells, and the index functions, the child lookup and the
 * selection share that numbering. TableType comes before everything else: it settles
 * tableStandalone and registers the class whose init stores the parent class.
 */
#include "ui/grid/accessible/GridAccessibleTable.h"

#include "ui/grid/accessible/GridAccessibleCell.h"
#include "ui/grid/accessible/GridAccessibleState.h"
#include "ui/grid/accessible/GridArea.h"
#include "ui/widgets/DerivedType.h"

#include <algorithm>
#include <climits>

namespace pe::gridaccessible {
namespace {

gpointer tableParentClass = nullptr;
bool tableStandalone = false;  // no accessibility module: derived from GtkAccessible itself
GQuark StateQuark()
{
    static const GQuark quark = g_quark_from_static_string("pe-grid-table-state");
    return quark;
}

TableState* StateOf(gpointer table)
{
    // Null until TableInitialize has attached the state, which is why the focus handlers and the
    // lookups by cell test the result.
    return static_cast<TableState*>(g_object_get_qdata(G_OBJECT(table), StateQuark()));
}

void DestroyState(gpointer data)
{
    auto* state = static_cast<TableState*>(data);
    // Detach ends the listening before the memory goes; a controller that still held the state as
    // a listener would call into a deleted object.
    Detach(*state);
    delete state;
}

// The focus came into the area or the editor, maybe from the other (the
// grid's own focus is the controller's: it tells its listeners).
gboolean WidgetFocusIn(GtkWidget*, GdkEventFocus*, gpointer table)
{
    if (TableState* state = StateOf(table); state && state->area)
        Sync(*state);
    // FALSE lets the event go on to the handlers after this one, the module's included.
    return FALSE;
}

// First half of a pair with AreaFocusInAfter: false says the module's handler has yet to run, true
// that it has. Returning TRUE here would stop the emission before the second half, and a notice
// held within a step would not be let go.
gboolean AreaFocusInBefore(GtkWidget*, GdkEventFocus*, gpointer table)
{
    if (TableState* state = StateOf(table); state && state->area)
        AreaFocusIn(*state, false);
    return FALSE;
}

gboolean AreaFocusInAfter(GtkWidget*, GdkEventFocus*, gpointer table)
{
    if (TableState* state = StateOf(table); state && state->area)
        AreaFocusIn(*state, true);
    return FALSE;
}

void TableInitialize(AtkObject* object, gpointer data)
{
    // The parent goes first: the handlers it connects must exist before the focus-event lookup and
    // the focus-in pair below.
    if (ATK_OBJECT_CLASS(tableParentClass)->initialize)
        ATK_OBJECT_CLASS(tableParentClass)->initialize(object, data);
    GtkWidget* widget = GTK_WIDGET(data);
    // With GtkAccessible as the direct parent nothing else fills in the widget pointer; the
    // destroyed hook resets it to null when the widget dies.
    if (tableStandalone) {
        GTK_ACCESSIBLE(object)->widget = widget;
        gtk_accessible_connect_widget_destroyed(GTK_ACCESSIBLE(object));
    }
    object->role = ATK_ROLE_TABLE;
    PeGridArea* area = AreaOf(widget);
    if (area && area->accessibleName)
        atk_object_set_name(object, area->accessibleName);
    auto* state = new TableState;
    state->area = widget;
    state->table = object;
    // The module's focus handler, connected by its initialize above.
    if (!tableStandalone)
        state->moduleFocusHandler =
            g_signal_handler_find(object, G_SIGNAL_MATCH_ID, g_signal_lookup("focus-event", ATK_TYPE_OBJECT),
                                  0, nullptr, nullptr, nullptr);
    // From here the object owns the state, and DestroyState runs when the object is finalized.
    g_object_set_qdata_full(G_OBJECT(object), StateQuark(), state, DestroyState);
    // Connecting through the object drops these handlers with it, so they are not called with a
    // dangling table pointer.
    g_signal_connect_object(widget, "focus-in-event", G_CALLBACK(WidgetFocusIn), object, GConnectFlags(0));
    if (area && area->editor)
        g_signal_connect_object(area->editor, "focus-in-event", G_CALLBACK(WidgetFocusIn), object,
                                GConnectFlags(0));
    if (state->moduleFocusHandler) {
        // Around the module's own handler of the area's focus-in, connected
        // (after the others) by its initialize above.
        g_signal_connect_object(widget, "focus-in-event", G_CALLBACK(AreaFocusInBefore), object,
                                GConnectFlags(0));
        g_signal_connect_object(widget, "focus-in-event", G_CALLBACK(AreaFocusInAfter), object,
                                G_CONNECT_AFTER);
    }
    if (area) {
        area->table = state;
        // What is shown now is the starting point: no events for it.
        if (GridController* grid = area->controller) {
            grid->AddListener(state);
            // The accessible can be made in the middle of a step. If two are held, hold starts at
            // 2, and the second release is the one that ends the step.
            state->hold = grid->StepsHeld();
            for (const GridColumn& column : grid->Columns())
                state->titles.push_back(column.title);
            state->focused = AreaFocused(*state, *grid);
            state->topRow = grid->TopRow();
            state->leftOffset = grid->Layout().LeftOffset();
            const int row = grid->CurrentRow();
            const int column = grid->CurrentColumn();
            // RefCell's new reference passes to SetCurrent, so nothing is released here; a null
            // cell means no current cell.
            AtkObject* cell = RefCell(*state, row, column);
            SetCurrent(*state, cell ? CellOf(cell) : nullptr);
        }
    }
}

// The children: the column headers, then the cells row by row.
gint TableChildCount(AtkObject* object)
{
    GridController* grid = ControllerOf(StateOf(object));
    if (!grid)
        return 0;
    // The extra row is the headers. The 1LL makes the product 64-bit: 1,000,000,000 rows of 3
    // columns give 3,000,000,003, which is then capped at INT_MAX.
    const long long count = (grid->RowsShown() + 1LL) * ColumnCount(*grid);
    return static_cast<gint>(std::min<long long>(count, INT_MAX));
}

AtkObject* TableRefAt(AtkTable* table, gint row, gint column)
{
    TableState* state = StateOf(table);
    return state ? RefCell(*state, row, column) : nullptr;
}

AtkObject* TableRefChild(AtkObject* object, gint index)
{
    TableState* state = StateOf(object);
    GridController* grid = ControllerOf(state);
    // The column count is the divisor below, so zero has to be turned away here.
    if (!grid || index < 0 || ColumnCount(*grid) == 0)
        return nullptr;
    const int columns = ColumnCount(*grid);
    if (index < columns) {
        // HeaderAt lends a pointer the state owns, while ref_child must hand out a reference.
        // RefCell's is already a new one.
        AtkObject* header = HeaderAt(*state, index);
        return header ? ATK_OBJECT(g_object_ref(header)) : nullptr;
    }
    // With 4 columns, index 9 is row 9 / 4 - 1 = 1, column 9 % 4 = 1; the minus one skips the
    // headers.
    return RefCell(*state, index / columns - 1, index % columns);
}

AtkStateSet* TableRefStateSet(AtkObject* object)
{
    AtkStateSet* set = ATK_OBJECT_CLASS(tableParentClass)->ref_state_set(object);
    // Tells assistive technology that the children come and go on demand, so it need not walk or
    // keep them all.
    if (ControllerOf(StateOf(object)))
        atk_state_set_add_state(set, ATK_STATE_MANAGES_DESCENDANTS);
    return set;
}

gint TableIndexAt(AtkTable* table, gint row, gint column)
{
    GridController* grid = ControllerOf(StateOf(table));
    // Without the bounds a column past the end would take another cell's index: with 4 columns,
    // row 0 column 4 would give 8, which is row 1 column 0.
    if (!grid || row < 0 || row >= grid->RowsShown() || column < 0 || column >= ColumnCount(*grid))
        return -1;
    return CellIndex(*grid, row, column);
}

gint TableColumnAtIndex(AtkTable* table, gint index)
{
    GridController* grid = ControllerOf(StateOf(table));
    if (!grid || index < 0 || ColumnCount(*grid) == 0 || index >= TableChildCount(ATK_OBJECT(table)))
        return -1;
    // Header indexes are answered too: with 4 columns, both index 2 and index 6 are in column 2.
    return index % ColumnCount(*grid);
}

// A header's row is -1: the headers are no row of the table.
gint TableRowAtIndex(AtkTable* table, gint index)
{
    GridController* grid = ControllerOf(StateOf(table));
    if (!grid || index < 0 || ColumnCount(*grid) == 0 || index >= TableChildCount(ATK_OBJECT(table)))
        return -1;
    // With 4 columns, index 3 gives 3 / 4 - 1 = -1 and index 4 gives row 0. So -1 stands for a
    // header as well as for no child, and SelectionAdd relies on it to refuse both.
    return index / ColumnCount(*grid) - 1;
}

gint TableColumns(AtkTable* table)
{
    GridController* grid = ControllerOf(StateOf(table));
    return grid ? ColumnCount(*grid) : 0;
}

gint TableRows(AtkTable* table)
{
    GridController* grid = ControllerOf(StateOf(table));
    return grid ? grid->RowsShown() : 0;
}

// Serves as both the row and the column extent, since no cell spans others.
gint TableExtent(AtkTable*, gint, gint)
{
    return 1;
}

AtkObject* TableColumnHeader(AtkTable* table, gint column)
{
    TableState* state = StateOf(table);
    // Borrowed, unlike the result of TableRefChild: the state keeps the reference and the caller
    // must not release it.
    return state ? HeaderAt(*state, column) : nullptr;
}

const gchar* TableColumnDescription(AtkTable* table, gint column)
{
    AtkObject* header = TableColumnHeader(table, column);
    return header ? atk_object_get_name(header) : nullptr;
}

gboolean TableIsSelected(AtkTable* table, gint row, gint column)
{
    GridController* grid = ControllerOf(StateOf(table));
    // A closed data set has current row -1 and no rows, so the row count keeps a question about
    // row -1 from matching.
    return grid && grid->RowsShown() > 0 && row == grid->CurrentRow() && column == grid->CurrentColumn();
}

gboolean TableIsRowSelected(AtkTable* table, gint row)
{
    GridController* grid = ControllerOf(StateOf(table));
    return grid && grid->RowsShown() > 0 && row == grid->CurrentRow();
}

gint TableSelectedRows(AtkTable* table, gint** selected)
{
    GridController* grid = ControllerOf(StateOf(table));
    if (!grid || grid->RowsShown() == 0 || grid->CurrentRow() < 0) {
        // The caller may pass null when it wants just the count; otherwise the pointer is written
        // on both paths.
        if (selected)
            *selected = nullptr;
        return 0;
    }
    // Allocated with g_new because the caller releases the array with g_free.
    if (selected) {
        *selected = g_new(gint, 1);
        (*selected)[0] = grid->CurrentRow();
    }
    return 1;
}

// The slots that would add or remove selected rows and columns stay unset; the cursor is moved
// through the selection interface instead.
void TableInterfaceInit(gpointer iface, gpointer)
{
    auto* table = static_cast<AtkTableIface*>(iface);
    table->ref_at = TableRefAt;
    table->get_index_at = TableIndexAt;
    table->get_column_at_index = TableColumnAtIndex;
    table->get_row_at_index = TableRowAtIndex;
    table->get_n_columns = TableColumns;
    table->get_n_rows = TableRows;
    table->get_column_extent_at = TableExtent;
    table->get_row_extent_at = TableExtent;
    table->get_column_header = TableColumnHeader;
    table->get_column_description = TableColumnDescription;
    table->is_selected = TableIsSelected;
    table->is_row_selected = TableIsRowSelected;
    table->get_selected_rows = TableSelectedRows;
}

// Selection: the current cell is the one selected child; selecting another
// cell moves the cursor there (a header cannot be selected).
gint CurrentIndex(AtkSelection* selection)
{
    GridController* grid = ControllerOf(StateOf(selection));
    if (!grid || grid->RowsShown() == 0 || grid->CurrentRow() < 0)
        return -1;
    // Going through TableIndexAt also gives -1 when the current column is not one the table has.
    return TableIndexAt(ATK_TABLE(selection), grid->CurrentRow(), grid->CurrentColumn());
}

gboolean SelectionAdd(AtkSelection* selection, gint index)
{
    if (TableRowAtIndex(ATK_TABLE(selection), index) < 0)
        return FALSE;  // a header, or no child
    AtkObject* cell = TableRefChild(ATK_OBJECT(selection), index);
    if (!cell)
        return FALSE;
    // The reference from TableRefChild keeps the cell alive during the move and is dropped after
    // it.
    const bool moved = MoveToCellOf(CellOf(cell));
    g_object_unref(cell);
    return moved;
}

// Used for both clear_selection and select_all_selection: with one cell selected at a time,
// neither can be carried out.
gboolean SelectionNone(AtkSelection*)
{
    return FALSE;  // the grid always has a current cell
}

gboolean SelectionRemove(AtkSelection*, gint)
{
    return FALSE;
}

AtkObject* SelectionRef(AtkSelection* selection, gint index)
{
    // Here index counts selected children, so 0 is the one value that can name something; the
    // child index comes from CurrentIndex.
    const gint current = CurrentIndex(selection);
    return index == 0 && current >= 0 ? TableRefChild(ATK_OBJECT(selection), current) : nullptr;
}

gint SelectionCount(AtkSelection* selection)
{
    return CurrentIndex(selection) >= 0 ? 1 : 0;
}

gboolean SelectionHas(AtkSelection* selection, gint index)
{
    // Here index is a child index. The test against 0 keeps -1 from matching the -1 that
    // CurrentIndex gives when nothing is selected.
    return index >= 0 && index == CurrentIndex(selection);
}

void SelectionInterfaceInit(gpointer iface, gpointer)
{
    auto* selection = static_cast<AtkSelectionIface*>(iface);
    selection->add_selection = SelectionAdd;
    selection->clear_selection = SelectionNone;
    selection->remove_selection = SelectionRemove;
    selection->select_all_selection = SelectionNone;
    selection->ref_selection = SelectionRef;
    selection->get_selection_count = SelectionCount;
    selection->is_child_selected = SelectionHas;
}

void TableClassInit(gpointer klass, gpointer)
{
    // The parent is known only at run time, so its class is looked up here for the overrides to
    // chain to.
    tableParentClass = g_type_class_peek_parent(klass);
    AtkObjectClass* object = ATK_OBJECT_CLASS(klass);
    object->initialize = TableInitialize;
    object->get_n_children = TableChildCount;
    object->ref_child = TableRefChild;
    object->ref_state_set = TableRefStateSet;
}

// The table's type derives from the accessible type the loaded module makes
// for a plain drawing area (GAIL's widget accessible, with its states,
// extents and focus tracking); without a module, from GtkAccessible.

}  // namespace

GType TableType()
{
    static GType type = 0;
    // The parent is chosen once: a module loaded after the first call changes neither the type nor
    // tableStandalone.
    if (type)
        return type;
    // Asks for the plain drawing area, not PeGridArea, whose registered factory is the grid's own.
    AtkObjectFactory* factory = atk_registry_get_factory(atk_get_default_registry(), GTK_TYPE_DRAWING_AREA);
    GType parent = factory ? atk_object_factory_get_accessible_type(factory) : G_TYPE_INVALID;
    // ATK's fallback factory yields a type that is no GtkAccessible, which the code here needs for
    // its widget pointer. A parent that is already a table is passed over too, as this type brings
    // its own table interface.
    if (parent == G_TYPE_INVALID || !g_type_is_a(parent, GTK_TYPE_ACCESSIBLE) ||
        g_type_is_a(parent, ATK_TYPE_TABLE))
        parent = GTK_TYPE_ACCESSIBLE;
    tableStandalone = parent == GTK_TYPE_ACCESSIBLE;
    type = DeriveType(parent, "PeGridAccessible", TableClassInit);
    const GInterfaceInfo table{TableInterfaceInit, nullptr, nullptr};
    g_type_add_interface_static(type, ATK_TYPE_TABLE, &table);
    if (!g_type_is_a(parent, ATK_TYPE_SELECTION)) {
        const GInterfaceInfo selection{SelectionInterfaceInit, nullptr, nullptr};
        g_type_add_interface_static(type, ATK_TYPE_SELECTION, &selection);
    }
    return type;
}

}  // namespace pe::gridaccessible
