#include "GridAccessible.h"

#include "ErrorSink.h"
#include "GridController.h"

#include <atk/atk.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace pe {
struct TableState;
}

// ---------------------------------------------------------------------------
// GObject types. The drawing area, the factory registered for it, a cell
// and a column header; the table's own type is derived at run time from the
// accessible type the loaded module gives plain widgets (see TableType).

struct PeGridArea {
    GtkDrawingArea parent;
    pe::GridController* controller;
    GtkWidget* editor;  // weak: cleared when the editor goes
    gchar* accessibleName;
    pe::TableState* table;  // while the accessible exists
    int hold;               // cursor notices held by a step in progress
};
struct PeGridAreaClass {
    GtkDrawingAreaClass parent_class;
};

struct PeGridAccessibleFactory {
    AtkObjectFactory parent;
};
struct PeGridAccessibleFactoryClass {
    AtkObjectFactoryClass parent_class;
};

struct PeGridCell {
    AtkObject parent;
    pe::TableState* state;  // null once defunct
    int row;
    int column;
    gchar* name;  // the last text handed out
};
struct PeGridCellClass {
    AtkObjectClass parent_class;
};

struct PeGridHeader {
    AtkObject parent;
    pe::TableState* state;  // null once dropped
    int column;
};
struct PeGridHeaderClass {
    AtkObjectClass parent_class;
};

extern "C" {
GType pe_grid_area_get_type();
GType pe_grid_accessible_factory_get_type();
GType pe_grid_cell_get_type();
GType pe_grid_header_get_type();
}

namespace {

PeGridArea* AreaOf(GtkWidget* widget)
{
    return widget && G_TYPE_CHECK_INSTANCE_TYPE(widget, pe_grid_area_get_type())
               ? reinterpret_cast<PeGridArea*>(widget)
               : nullptr;
}

PeGridCell* CellOf(gpointer object)
{
    return reinterpret_cast<PeGridCell*>(object);
}

}  // namespace

namespace pe {

// What the table last reported, and the objects it made.
struct TableState {
    GtkWidget* area = nullptr;  // null once the widget is gone
    AtkObject* table = nullptr;
    std::map<std::pair<int, int>, PeGridCell*> cells;  // made and still alive; not owned
    std::vector<AtkObject*> headers;                   // owned
    PeGridCell* current = nullptr;                     // owned: the cell at the cursor
    AtkObject* editorCell = nullptr;                   // the cell the editor was reported in
    std::vector<std::string> titles;
    std::string currentName;
    std::string notice;                             // the current cell's description: its row's state
    GridIndicator indicator = GridIndicator::None;  // the current row's state last told
    int rows = 0;
    int row = -1;
    int column = -1;
    int insertRow = -1;  // the pending new row
    int topRow = 0;      // the rows and columns in view
    int leftOffset = 0;
    bool focused = false;
    bool editorOpen = false;
};

namespace {

GridController* ControllerOf(const TableState* state)
{
    if (!state || !state->area)
        return nullptr;
    PeGridArea* area = AreaOf(state->area);
    return area ? area->controller : nullptr;
}

int ColumnCount(const GridController& grid)
{
    return std::min(static_cast<int>(grid.Columns().size()), grid.Layout().ColumnCount());
}

void CellGone(gpointer data, GObject* object);
bool MoveToCellOf(PeGridCell* cell);

void MakeDefunct(TableState& state, PeGridCell* cell)
{
    g_object_weak_unref(G_OBJECT(cell), CellGone, &state);
    cell->state = nullptr;
    atk_object_notify_state_change(ATK_OBJECT(cell), ATK_STATE_DEFUNCT, TRUE);
    // The cell no longer holds the table.
    atk_object_set_parent(ATK_OBJECT(cell), nullptr);
}

void CellGone(gpointer data, GObject* object)
{
    auto* state = static_cast<TableState*>(data);
    PeGridCell* cell = CellOf(object);
    auto it = state->cells.find({cell->row, cell->column});
    if (it != state->cells.end() && it->second == cell)
        state->cells.erase(it);
}

// A new reference to the cell at row/column, made when nobody holds it.
AtkObject* RefCell(TableState& state, int row, int column)
{
    GridController* grid = ControllerOf(&state);
    if (!grid || row < 0 || row >= grid->RowsShown() || column < 0 || column >= ColumnCount(*grid))
        return nullptr;
    auto it = state.cells.find({row, column});
    if (it != state.cells.end())
        return ATK_OBJECT(g_object_ref(it->second));
    PeGridCell* cell = CellOf(g_object_new(pe_grid_cell_get_type(), nullptr));
    cell->state = &state;
    cell->row = row;
    cell->column = column;
    ATK_OBJECT(cell)->role = ATK_ROLE_TABLE_CELL;
    atk_object_set_parent(ATK_OBJECT(cell), state.table);
    g_object_weak_ref(G_OBJECT(cell), CellGone, &state);
    state.cells[{row, column}] = cell;
    return ATK_OBJECT(cell);
}

void DropAllCells(TableState& state)
{
    std::map<std::pair<int, int>, PeGridCell*> cells;
    cells.swap(state.cells);
    for (auto& [key, cell] : cells)
        MakeDefunct(state, cell);
}

void DropHeaders(TableState& state)
{
    for (AtkObject* header : state.headers) {
        reinterpret_cast<PeGridHeader*>(header)->state = nullptr;
        g_object_unref(header);
    }
    state.headers.clear();
}

void SetCurrent(TableState& state, PeGridCell* cell)
{
    if (state.current)
        g_object_unref(state.current);
    state.current = cell;
}

// |delta| rows added at `at` (delta > 0) or removed from `at` on (delta < 0),
// signalled; the cells made so far follow their rows, those of removed rows
// go defunct.
void ShiftRows(TableState& state, int at, int delta)
{
    std::map<std::pair<int, int>, PeGridCell*> kept;
    std::vector<PeGridCell*> gone;
    for (auto& [key, cell] : state.cells) {
        if (cell->row < at) {
            kept[key] = cell;
        } else if (delta < 0 && cell->row < at - delta) {
            gone.push_back(cell);
        } else {
            cell->row += delta;
            kept[{cell->row, cell->column}] = cell;
        }
    }
    state.cells.swap(kept);
    for (PeGridCell* cell : gone)
        MakeDefunct(state, cell);
    if (state.row >= at) {
        if (delta < 0 && state.row < at - delta)
            state.row = -1;  // the current row went away
        else
            state.row += delta;
    }
    state.rows += delta;
    g_signal_emit_by_name(state.table, delta > 0 ? "row-inserted" : "row-deleted", at, std::abs(delta));
}

// The rows: a pending new row that appeared or went away, rows deleted,
// rows read later. Every change is seen on its own, since the grid reports
// after each step of the dataset.
void SyncRows(TableState& state, GridController& grid)
{
    const int rows = grid.RowsShown();
    const int current = grid.CurrentRow();
    const int insertRow = grid.IndicatorOf(current) == GridIndicator::Insert ? current : -1;
    if (state.insertRow >= 0 && insertRow != state.insertRow) {
        // Posted, the new row stays where it is; cancelled, it goes.
        const int storedBefore = state.rows - 1;
        const int storedNow = rows - (insertRow >= 0 ? 1 : 0);
        const int removed = state.insertRow;
        state.insertRow = -1;
        if (storedNow <= storedBefore)
            ShiftRows(state, removed, -1);
    }
    if (insertRow >= 0 && insertRow != state.insertRow) {
        const int read = rows - state.rows - 1;  // rows read from the file on the way (Append reads all)
        if (read > 0 && insertRow >= state.rows) {
            ShiftRows(state, state.rows, read);
            ShiftRows(state, insertRow, 1);
        } else if (read >= 0) {
            ShiftRows(state, insertRow, 1);
            if (read > 0)
                ShiftRows(state, state.rows, read);
        }
        state.insertRow = insertRow;
    }
    if (rows < state.rows) {
        // Deleted: the row under the cursor goes.
        ShiftRows(state, std::clamp(state.row, 0, rows), rows - state.rows);
    } else if (rows > state.rows) {
        ShiftRows(state, state.rows, rows - state.rows);  // read from the file
    }
}

bool AreaFocused(const TableState& state, const GridController& grid)
{
    return grid.HasFocus() && state.area && gtk_widget_has_focus(state.area);
}

void NotifyFocus(AtkObject* object)
{
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    atk_focus_tracker_notify(object);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

// What the current cell's description says of its row.
const char* StateText(GridIndicator indicator)
{
    switch (indicator) {
    case GridIndicator::Insert:
        return "new row";
    case GridIndicator::Edit:
        return "row being edited";
    default:
        return "";
    }
}

// The closed editor leaves its cell's children. Its parent stays the cell
// (it is hidden and reached from nowhere): a screen reader handles the focus
// coming back after the cell has told it the editor went, and must still
// see that the focus came from inside the table, not that it enters it anew.
void DetachEditor(TableState& state, PeGridArea* area)
{
    state.editorOpen = false;
    AtkObject* editor = area && area->editor ? gtk_widget_get_accessible(area->editor) : nullptr;
    if (state.editorCell && editor) {
        g_signal_emit_by_name(state.editorCell, "children-changed::remove", 0, editor);
        atk_object_set_description(editor, "");
    }
    if (state.editorCell)
        g_object_unref(state.editorCell);
    state.editorCell = nullptr;
}

void Sync(TableState& state)
{
    GridController* grid = ControllerOf(&state);
    if (!grid)
        return;
    PeGridArea* area = AreaOf(state.area);

    // Column order and titles.
    std::vector<std::string> titles;
    for (const GridColumn& column : grid->Columns())
        titles.push_back(column.title);
    if (titles != state.titles) {
        const bool reordered = !state.titles.empty();
        state.titles = std::move(titles);
        DropHeaders(state);
        DropAllCells(state);
        SetCurrent(state, nullptr);
        state.column = -1;
        if (reordered)
            g_signal_emit_by_name(state.table, "column-reordered");
    }

    SyncRows(state, *grid);
    // A step in progress: the cursor is told when it ends.
    if (area && area->hold > 0)
        return;

    // The cursor.
    const bool editorOpen = grid->EditorOpen() && area && area->editor;
    const bool editorFocused = area && area->editor && gtk_widget_has_focus(area->editor);
    const int row = grid->CurrentRow();
    const int column = grid->CurrentColumn();
    const bool focused = AreaFocused(state, *grid);
    const bool moved = row != state.row || column != state.column || !state.current || !state.current->state;
    const bool rowEntered = row != state.row || !state.current || !state.current->state;
    if (moved) {
        PeGridCell* old = state.current;
        if (old) {
            g_object_ref(old);
            SetCurrent(state, nullptr);
            if (old->state) {
                atk_object_notify_state_change(ATK_OBJECT(old), ATK_STATE_SELECTED, FALSE);
                if (state.focused)
                    atk_object_notify_state_change(ATK_OBJECT(old), ATK_STATE_FOCUSED, FALSE);
            }
            g_object_unref(old);
        }
        state.row = row;
        state.column = column;
        AtkObject* cell = RefCell(state, row, column);
        SetCurrent(state, cell ? CellOf(cell) : nullptr);
        if (cell) {
            state.currentName = grid->CellText(row, column);
            atk_object_notify_state_change(cell, ATK_STATE_SELECTED, TRUE);
            if (focused)
                atk_object_notify_state_change(cell, ATK_STATE_FOCUSED, TRUE);
            g_signal_emit_by_name(state.table, "active-descendant-changed", cell);
            if (focused)
                NotifyFocus(cell);
        } else if (focused && state.focused) {
            // No row left (the new row of an empty table went): the table
            // itself has the focus, never a cell that is gone.
            NotifyFocus(state.table);
        }
    } else if (focused != state.focused && state.current) {
        AtkObject* cell = ATK_OBJECT(state.current);
        atk_object_notify_state_change(cell, ATK_STATE_FOCUSED, focused);
        if (focused) {
            g_signal_emit_by_name(state.table, "active-descendant-changed", cell);
            NotifyFocus(cell);
        }
    } else if (state.current) {
        // The value shown changed (after a post, a cancel, typing).
        std::string name = grid->CellText(row, column);
        if (name != state.currentName) {
            state.currentName = std::move(name);
            g_object_notify(G_OBJECT(state.current), "accessible-name");
        }
    }
    state.focused = focused;

    // Scrolled: other cells are showing now.
    if (grid->TopRow() != state.topRow || grid->Layout().LeftOffset() != state.leftOffset) {
        state.topRow = grid->TopRow();
        state.leftOffset = grid->Layout().LeftOffset();
        g_signal_emit_by_name(state.table, "visible-data-changed");
    }

    // The editor: closed, or left behind in another cell. Taken out of its
    // cell only once the focus is back, after the cell was announced.
    if (state.editorOpen && (!editorOpen || state.editorCell != ATK_OBJECT(state.current)) && !editorFocused)
        DetachEditor(state, area);
    if (state.editorOpen && editorOpen && state.editorCell != ATK_OBJECT(state.current))
        DetachEditor(state, area);  // reopened in another cell within one step
    if (editorOpen && !state.editorOpen && state.current) {
        state.editorOpen = true;
        AtkObject* editor = gtk_widget_get_accessible(area->editor);
        state.editorCell = ATK_OBJECT(g_object_ref(state.current));
        atk_object_set_parent(editor, state.editorCell);
        g_signal_emit_by_name(state.editorCell, "children-changed::add", 0, editor);
    }

    // The row's state, as the current cell's description: a reader presents
    // it with the cell when the cursor enters a row that is new or being
    // edited, or the focus comes back to one (after the error box of a
    // failed write); a change of state on the same cell is told on its own,
    // a change dropped with Escape too.
    const GridIndicator indicator = row >= 0 && state.current ? grid->IndicatorOf(row) : GridIndicator::None;
    // (Entering a row or the focus coming back presents the description
    // with the cell; only a change on the same cell is told on its own.)
    std::string notice = StateText(indicator);
    bool tell = false;
    if (!rowEntered && indicator != state.indicator) {
        if (indicator == GridIndicator::Browse &&
            (state.indicator == GridIndicator::Edit || state.indicator == GridIndicator::Insert))
            notice = "change cancelled";
        tell = true;
    }
    state.indicator = indicator;
    if (notice != state.notice || tell) {
        state.notice = notice;
        if (tell && state.current && focused && !state.editorOpen && !notice.empty())
            g_object_notify(G_OBJECT(state.current), "accessible-description");
        // The open editor has the focus: it tells its row's state.
        if (tell && state.editorOpen && !notice.empty())
            atk_object_set_description(gtk_widget_get_accessible(area->editor), notice.c_str());
    }
}

// The widget or its controller is gone: everything made goes defunct.
void Detach(TableState& state)
{
    if (state.editorCell) {
        PeGridArea* area = AreaOf(state.area);
        if (area && area->editor)
            atk_object_set_parent(gtk_widget_get_accessible(area->editor), nullptr);
        g_object_unref(state.editorCell);
    }
    state.editorCell = nullptr;
    state.editorOpen = false;
    SetCurrent(state, nullptr);
    DropAllCells(state);
    DropHeaders(state);
    if (PeGridArea* area = AreaOf(state.area))
        area->table = nullptr;
    state.area = nullptr;
}

// ---------------------------------------------------------------------------
// The table

GType TableType();
gpointer tableParentClass = nullptr;
bool tableStandalone = false;  // no accessibility module: derived from GtkAccessible itself
GQuark StateQuark()
{
    static const GQuark quark = g_quark_from_static_string("pe-grid-table-state");
    return quark;
}

TableState* StateOf(gpointer table)
{
    return static_cast<TableState*>(g_object_get_qdata(G_OBJECT(table), StateQuark()));
}

void DestroyState(gpointer data)
{
    auto* state = static_cast<TableState*>(data);
    Detach(*state);
    delete state;
}

void TableInitialize(AtkObject* object, gpointer data)
{
    if (ATK_OBJECT_CLASS(tableParentClass)->initialize)
        ATK_OBJECT_CLASS(tableParentClass)->initialize(object, data);
    GtkWidget* widget = GTK_WIDGET(data);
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
    g_object_set_qdata_full(G_OBJECT(object), StateQuark(), state, DestroyState);
    if (area) {
        area->table = state;
        // What is shown now is the starting point: no events for it.
        if (GridController* grid = area->controller) {
            for (const GridColumn& column : grid->Columns())
                state->titles.push_back(column.title);
            state->rows = grid->RowsShown();
            state->row = grid->CurrentRow();
            state->column = grid->CurrentColumn();
            state->insertRow = grid->IndicatorOf(state->row) == GridIndicator::Insert ? state->row : -1;
            state->focused = AreaFocused(*state, *grid);
            state->topRow = grid->TopRow();
            state->leftOffset = grid->Layout().LeftOffset();
            AtkObject* cell = RefCell(*state, state->row, state->column);
            SetCurrent(*state, cell ? CellOf(cell) : nullptr);
            if (cell)
                state->currentName = grid->CellText(state->row, state->column);
        }
    }
}

gint TableChildCount(AtkObject* object)
{
    GridController* grid = ControllerOf(StateOf(object));
    if (!grid)
        return 0;
    const long long count = static_cast<long long>(grid->RowsShown()) * ColumnCount(*grid);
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
    if (!grid || index < 0 || ColumnCount(*grid) == 0)
        return nullptr;
    return RefCell(*state, index / ColumnCount(*grid), index % ColumnCount(*grid));
}

AtkStateSet* TableRefStateSet(AtkObject* object)
{
    AtkStateSet* set = ATK_OBJECT_CLASS(tableParentClass)->ref_state_set(object);
    if (ControllerOf(StateOf(object)))
        atk_state_set_add_state(set, ATK_STATE_MANAGES_DESCENDANTS);
    return set;
}

gint TableIndexAt(AtkTable* table, gint row, gint column)
{
    GridController* grid = ControllerOf(StateOf(table));
    if (!grid || row < 0 || row >= grid->RowsShown() || column < 0 || column >= ColumnCount(*grid))
        return -1;
    const long long index = static_cast<long long>(row) * ColumnCount(*grid) + column;
    return index > INT_MAX ? -1 : static_cast<gint>(index);
}

gint TableColumnAtIndex(AtkTable* table, gint index)
{
    GridController* grid = ControllerOf(StateOf(table));
    if (!grid || index < 0 || ColumnCount(*grid) == 0 || index >= TableChildCount(ATK_OBJECT(table)))
        return -1;
    return index % ColumnCount(*grid);
}

gint TableRowAtIndex(AtkTable* table, gint index)
{
    GridController* grid = ControllerOf(StateOf(table));
    if (!grid || index < 0 || ColumnCount(*grid) == 0 || index >= TableChildCount(ATK_OBJECT(table)))
        return -1;
    return index / ColumnCount(*grid);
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

gint TableExtent(AtkTable*, gint, gint)
{
    return 1;
}

AtkObject* TableColumnHeader(AtkTable* table, gint column)
{
    TableState* state = StateOf(table);
    GridController* grid = ControllerOf(state);
    if (!grid || column < 0 || column >= ColumnCount(*grid))
        return nullptr;
    if (state->headers.empty()) {
        for (int c = 0; c < ColumnCount(*grid); ++c) {
            AtkObject* header = ATK_OBJECT(g_object_new(pe_grid_header_get_type(), nullptr));
            reinterpret_cast<PeGridHeader*>(header)->column = c;
            reinterpret_cast<PeGridHeader*>(header)->state = state;
            header->role = ATK_ROLE_TABLE_COLUMN_HEADER;
            atk_object_set_name(header, grid->Columns()[c].title.c_str());
            atk_object_set_parent(header, state->table);
            state->headers.push_back(header);
        }
    }
    return column < static_cast<int>(state->headers.size()) ? state->headers[column] : nullptr;
}

const gchar* TableColumnDescription(AtkTable* table, gint column)
{
    AtkObject* header = TableColumnHeader(table, column);
    return header ? atk_object_get_name(header) : nullptr;
}

gboolean TableIsSelected(AtkTable* table, gint row, gint column)
{
    GridController* grid = ControllerOf(StateOf(table));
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
        if (selected)
            *selected = nullptr;
        return 0;
    }
    if (selected) {
        *selected = g_new(gint, 1);
        (*selected)[0] = grid->CurrentRow();
    }
    return 1;
}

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
// moves the cursor there.
gint CurrentIndex(AtkSelection* selection)
{
    GridController* grid = ControllerOf(StateOf(selection));
    if (!grid || grid->RowsShown() == 0 || grid->CurrentRow() < 0)
        return -1;
    return TableIndexAt(ATK_TABLE(selection), grid->CurrentRow(), grid->CurrentColumn());
}

gboolean SelectionAdd(AtkSelection* selection, gint index)
{
    AtkObject* cell = TableRefChild(ATK_OBJECT(selection), index);
    if (!cell)
        return FALSE;
    const bool moved = MoveToCellOf(CellOf(cell));
    g_object_unref(cell);
    return moved;
}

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
    const gint current = CurrentIndex(selection);
    return index == 0 && current >= 0 ? TableRefChild(ATK_OBJECT(selection), current) : nullptr;
}

gint SelectionCount(AtkSelection* selection)
{
    return CurrentIndex(selection) >= 0 ? 1 : 0;
}

gboolean SelectionHas(AtkSelection* selection, gint index)
{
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
GType TableType()
{
    static GType type = 0;
    if (type)
        return type;
    AtkObjectFactory* factory = atk_registry_get_factory(atk_get_default_registry(), GTK_TYPE_DRAWING_AREA);
    GType parent = factory ? atk_object_factory_get_accessible_type(factory) : G_TYPE_INVALID;
    if (parent == G_TYPE_INVALID || !g_type_is_a(parent, GTK_TYPE_ACCESSIBLE) ||
        g_type_is_a(parent, ATK_TYPE_TABLE))
        parent = GTK_TYPE_ACCESSIBLE;
    tableStandalone = parent == GTK_TYPE_ACCESSIBLE;
    GTypeQuery query;
    g_type_query(parent, &query);
    GTypeInfo info{};
    info.class_size = static_cast<guint16>(query.class_size);
    info.class_init = TableClassInit;
    info.instance_size = static_cast<guint16>(query.instance_size);
    type = g_type_register_static(parent, "PeGridAccessible", &info, GTypeFlags(0));
    const GInterfaceInfo table{TableInterfaceInit, nullptr, nullptr};
    g_type_add_interface_static(type, ATK_TYPE_TABLE, &table);
    if (!g_type_is_a(parent, ATK_TYPE_SELECTION)) {
        const GInterfaceInfo selection{SelectionInterfaceInit, nullptr, nullptr};
        g_type_add_interface_static(type, ATK_TYPE_SELECTION, &selection);
    }
    return type;
}

// ---------------------------------------------------------------------------
// Cells

std::string CellText(PeGridCell* cell)
{
    GridController* grid = ControllerOf(cell->state);
    return grid ? grid->CellText(cell->row, cell->column) : std::string();
}

bool IsCurrentCell(PeGridCell* cell, const GridController& grid)
{
    return grid.RowsShown() > 0 && cell->row == grid.CurrentRow() && cell->column == grid.CurrentColumn();
}

GtkWidget* OpenEditorOf(PeGridCell* cell)
{
    GridController* grid = ControllerOf(cell->state);
    if (!grid || !grid->EditorOpen() || !IsCurrentCell(cell, *grid) ||
        cell->state->editorCell != ATK_OBJECT(cell))
        return nullptr;
    PeGridArea* area = AreaOf(cell->state->area);
    return area ? area->editor : nullptr;
}

const gchar* CellName(AtkObject* object)
{
    PeGridCell* cell = CellOf(object);
    g_free(cell->name);
    cell->name = g_strdup(CellText(cell).c_str());
    return cell->name;
}

// The current cell tells its row's state; other cells tell nothing.
const gchar* CellDescription(AtkObject* object)
{
    PeGridCell* cell = CellOf(object);
    if (!cell->state || cell->state->current != cell)
        return "";
    return cell->state->notice.c_str();
}

// Makes the cell current and gives the grid the focus, as a click would;
// true when the cell is current afterwards.
bool MoveToCellOf(PeGridCell* cell)
{
    GridController* grid = ControllerOf(cell->state);
    if (!grid)
        return false;
    GtkWidget* area = cell->state->area;
    const int row = cell->row;
    const int column = cell->column;
    GuardedCall([&] {
        GridAccessibleHold(area, true);
        try {
            if (gtk_widget_get_realized(area) && !gtk_widget_has_focus(area))
                gtk_widget_grab_focus(area);
            grid->MoveToCell(row, column);
        } catch (...) {
            GridAccessibleHold(area, false);
            throw;
        }
        GridAccessibleHold(area, false);
    });
    grid = ControllerOf(cell->state);
    return grid && grid->CurrentRow() == row && grid->CurrentColumn() == column;
}

gint CellIndexInParent(AtkObject* object)
{
    PeGridCell* cell = CellOf(object);
    GridController* grid = ControllerOf(cell->state);
    if (!grid)
        return -1;
    const long long index = static_cast<long long>(cell->row) * ColumnCount(*grid) + cell->column;
    return index > INT_MAX ? -1 : static_cast<gint>(index);
}

GridRect CellRectOf(PeGridCell* cell, const GridController& grid)
{
    return grid.Layout().CellRect(cell->column, cell->row - grid.TopRow());
}

bool CellShowing(PeGridCell* cell, const GridController& grid)
{
    const GridLayout& layout = grid.Layout();
    const int slot = cell->row - grid.TopRow();
    if (slot < 0 || slot >= layout.PartlyVisibleRows() || cell->column >= layout.ColumnCount())
        return false;
    const GridRect r = CellRectOf(cell, grid);
    return r.x + r.width > layout.FixedWidth() && r.x < layout.ClientWidth() && r.y < layout.ClientHeight();
}

AtkStateSet* CellRefStateSet(AtkObject* object)
{
    PeGridCell* cell = CellOf(object);
    AtkStateSet* set = atk_state_set_new();
    GridController* grid = ControllerOf(cell->state);
    if (!grid || cell->row >= grid->RowsShown() || cell->column >= ColumnCount(*grid)) {
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
        return set;
    }
    for (AtkStateType type : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE, ATK_STATE_FOCUSABLE,
                              ATK_STATE_SELECTABLE, ATK_STATE_TRANSIENT, ATK_STATE_SINGLE_LINE})
        atk_state_set_add_state(set, type);
    if (CellShowing(cell, *grid))
        atk_state_set_add_state(set, ATK_STATE_SHOWING);
    if (IsCurrentCell(cell, *grid)) {
        atk_state_set_add_state(set, ATK_STATE_SELECTED);
        if (!grid->EditorOpen() && AreaFocused(*cell->state, *grid))
            atk_state_set_add_state(set, ATK_STATE_FOCUSED);
    }
    return set;
}

gint CellChildCount(AtkObject* object)
{
    return OpenEditorOf(CellOf(object)) ? 1 : 0;
}

AtkObject* CellRefChild(AtkObject* object, gint index)
{
    GtkWidget* editor = OpenEditorOf(CellOf(object));
    if (!editor || index != 0)
        return nullptr;
    return ATK_OBJECT(g_object_ref(gtk_widget_get_accessible(editor)));
}

void CellFinalize(GObject* object)
{
    PeGridCell* cell = CellOf(object);
    g_free(cell->name);
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

// Component: the cell's rectangle, placed by the table's extents.
void CellExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords)
{
    *x = *y = *width = *height = 0;
    PeGridCell* cell = CellOf(component);
    GridController* grid = ControllerOf(cell->state);
    if (!grid || !ATK_IS_COMPONENT(cell->state->table) || cell->column >= grid->Layout().ColumnCount())
        return;
    gint tx = 0, ty = 0, tw = 0, th = 0;
    atk_component_get_extents(ATK_COMPONENT(cell->state->table), &tx, &ty, &tw, &th, coords);
    const GridRect r = CellRectOf(cell, *grid);
    *x = tx + r.x;
    *y = ty + r.y;
    *width = r.width;
    *height = r.height;
}

gboolean CellGrabFocus(AtkComponent* component)
{
    PeGridCell* cell = CellOf(component);
    return cell->state && MoveToCellOf(cell);
}

void CellComponentInit(gpointer iface, gpointer)
{
    auto* component = static_cast<AtkComponentIface*>(iface);
    component->get_extents = CellExtents;
    component->grab_focus = CellGrabFocus;
}

// Action: "edit" opens the cell editor on the cell, as Enter does there.
gint CellActionCount(AtkAction*)
{
    return 1;
}

const gchar* CellActionName(AtkAction*, gint index)
{
    return index == 0 ? "edit" : nullptr;
}

const gchar* CellActionDescription(AtkAction*, gint index)
{
    return index == 0 ? "Opens the cell editor" : nullptr;
}

gboolean CellDoAction(AtkAction* action, gint index)
{
    PeGridCell* cell = CellOf(action);
    if (index != 0 || !cell->state || !MoveToCellOf(cell))
        return FALSE;
    GridController* grid = ControllerOf(cell->state);
    bool opened = false;
    GuardedCall([&] { opened = grid->EditorOpen() || grid->OpenEditor(EditorOpenMode::CaretAtEnd); });
    return opened;
}

void CellActionInit(gpointer iface, gpointer)
{
    auto* action = static_cast<AtkActionIface*>(iface);
    action->get_n_actions = CellActionCount;
    action->get_name = CellActionName;
    action->get_description = CellActionDescription;
    action->do_action = CellDoAction;
}

// Text: what the cell shows, one line.
gchar* CellTextRange(AtkText* text, gint start, gint end)
{
    const std::string s = CellText(CellOf(text));
    const glong length = g_utf8_strlen(s.c_str(), -1);
    if (end < 0 || end > length)
        end = static_cast<gint>(length);
    start = std::clamp<gint>(start, 0, end);
    return g_utf8_substring(s.c_str(), start, end);
}

gint CellCharacterCount(AtkText* text)
{
    return static_cast<gint>(g_utf8_strlen(CellText(CellOf(text)).c_str(), -1));
}

gunichar CellCharacterAt(AtkText* text, gint offset)
{
    const std::string s = CellText(CellOf(text));
    if (offset < 0 || offset >= g_utf8_strlen(s.c_str(), -1))
        return 0;
    return g_utf8_get_char(g_utf8_offset_to_pointer(s.c_str(), offset));
}

gint CellCaret(AtkText*)
{
    return 0;
}

// A cell's text is one word on one line: every unit but a character is the
// whole text.
gchar* CellStringAt(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start, gint* end)
{
    const gint length = CellCharacterCount(text);
    if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
        if (offset < 0 || offset >= length) {
            *start = *end = std::clamp(offset, 0, length);
            return g_strdup("");
        }
        *start = offset;
        *end = offset + 1;
    } else {
        *start = 0;
        *end = length;
    }
    return CellTextRange(text, *start, *end);
}

gchar* CellTextAt(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end)
{
    return CellStringAt(text, offset,
                        boundary == ATK_TEXT_BOUNDARY_CHAR ? ATK_TEXT_GRANULARITY_CHAR
                                                           : ATK_TEXT_GRANULARITY_LINE,
                        start, end);
}

gchar* CellTextBefore(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end)
{
    if (boundary == ATK_TEXT_BOUNDARY_CHAR && offset > 0)
        return CellTextAt(text, offset - 1, boundary, start, end);
    *start = *end = 0;
    return g_strdup("");
}

gchar* CellTextAfter(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end)
{
    if (boundary == ATK_TEXT_BOUNDARY_CHAR)
        return CellTextAt(text, offset + 1, boundary, start, end);
    *start = *end = CellCharacterCount(text);
    return g_strdup("");
}

void CellTextInit(gpointer iface, gpointer)
{
    auto* text = static_cast<AtkTextIface*>(iface);
    text->get_text = CellTextRange;
    text->get_character_count = CellCharacterCount;
    text->get_character_at_offset = CellCharacterAt;
    text->get_caret_offset = CellCaret;
    text->get_string_at_offset = CellStringAt;
    text->get_text_at_offset = CellTextAt;
    text->get_text_before_offset = CellTextBefore;
    text->get_text_after_offset = CellTextAfter;
}

// ---------------------------------------------------------------------------
// Column headers

gint HeaderIndexInParent(AtkObject*)
{
    return -1;  // reached through the table's column headers, not as children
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
    if (r.x + r.width > layout.FixedWidth() && r.x < layout.ClientWidth() && r.height > 0)
        atk_state_set_add_state(set, ATK_STATE_SHOWING);
    return set;
}

void HeaderExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords)
{
    *x = *y = *width = *height = 0;
    auto* header = reinterpret_cast<PeGridHeader*>(component);
    GridRect r;
    if (!HeaderRect(ATK_OBJECT(component), r) || !ATK_IS_COMPONENT(header->state->table))
        return;
    gint tx = 0, ty = 0, tw = 0, th = 0;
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

// ---------------------------------------------------------------------------
// The area

void AreaDestroy(GtkObject* object)
{
    PeGridArea* area = reinterpret_cast<PeGridArea*>(object);
    if (area->table)
        Detach(*area->table);
    area->controller = nullptr;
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

// ---------------------------------------------------------------------------
// Type registration

G_DEFINE_TYPE(PeGridAccessibleFactory, pe_grid_accessible_factory, ATK_TYPE_OBJECT_FACTORY)

static AtkObject* pe_grid_accessible_factory_create(GObject* object)
{
    AtkObject* accessible = ATK_OBJECT(g_object_new(pe::TableType(), nullptr));
    atk_object_initialize(accessible, object);
    return accessible;
}

static GType pe_grid_accessible_factory_accessible_type()
{
    return pe::TableType();
}

static void pe_grid_accessible_factory_class_init(PeGridAccessibleFactoryClass* klass)
{
    AtkObjectFactoryClass* factory = ATK_OBJECT_FACTORY_CLASS(klass);
    factory->create_accessible = pe_grid_accessible_factory_create;
    factory->get_accessible_type = pe_grid_accessible_factory_accessible_type;
}

static void pe_grid_accessible_factory_init(PeGridAccessibleFactory*) {}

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

static void pe_grid_area_init(PeGridArea*) {}

G_DEFINE_TYPE_WITH_CODE(PeGridCell, pe_grid_cell, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, pe::CellComponentInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, pe::CellTextInit)
                                G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, pe::CellActionInit))

static void pe_grid_cell_class_init(PeGridCellClass* klass)
{
    AtkObjectClass* object = ATK_OBJECT_CLASS(klass);
    object->get_name = pe::CellName;
    object->get_description = pe::CellDescription;
    object->get_index_in_parent = pe::CellIndexInParent;
    object->ref_state_set = pe::CellRefStateSet;
    object->get_n_children = pe::CellChildCount;
    object->ref_child = pe::CellRefChild;
    G_OBJECT_CLASS(klass)->finalize = pe::CellFinalize;
}

static void pe_grid_cell_init(PeGridCell*) {}

G_DEFINE_TYPE_WITH_CODE(PeGridHeader, pe_grid_header, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, pe::HeaderComponentInit))

static void pe_grid_header_class_init(PeGridHeaderClass* klass)
{
    ATK_OBJECT_CLASS(klass)->get_index_in_parent = pe::HeaderIndexInParent;
    ATK_OBJECT_CLASS(klass)->ref_state_set = pe::HeaderRefStateSet;
}

static void pe_grid_header_init(PeGridHeader*) {}

// ---------------------------------------------------------------------------

namespace pe {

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

void GridAccessibleUpdate(GtkWidget* widget) noexcept
{
    PeGridArea* area = AreaOf(widget);
    if (area && area->table)
        Sync(*area->table);
}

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
