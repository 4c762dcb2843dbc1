/*
 * Presents a single grid cell to assistive technologies as an ATK object with component, text and
 * action interfaces. The object knows its row, its column and the state shared with the table;
 * text, position and states are read from the controller anew at each request. Every request
 * therefore starts with ControllerOf, and without a controller it answers with an empty, zero or
 * defunct result. Requests that change the grid, taking the focus and opening the editor, both go
 * through MoveToCellOf.
 */
#include "ui/grid/accessible/GridAccessibleCell.h"

#include "ui/grid/accessible/GridAccessible.h"
#include "ui/grid/accessible/GridAccessibleState.h"
#include "ui/grid/accessible/GridArea.h"
#include "ui/widgets/ErrorSink.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <string>

namespace pe::gridaccessible {

// An unchecked cast. It also serves the AtkComponent, AtkText and AtkAction pointers, since a
// GObject interface pointer is the instance's own address.
PeGridCell* CellOf(gpointer object)
{
    return reinterpret_cast<PeGridCell*>(object);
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
        // Taking the focus and moving are two steps; under the hold the cell passed on the way is
        // not announced.
        GridAccessibleHold(area, true);
        try {
            if (gtk_widget_get_realized(area) && !gtk_widget_has_focus(area))
                gtk_widget_grab_focus(area);
            grid->MoveToCell(row, column);
        } catch (...) {
            // Holds nest, so this one has to be released on the failing path too, or later moves
            // would stay unannounced.
            GridAccessibleHold(area, false);
            throw;
        }
        GridAccessibleHold(area, false);
    });
    // Fetched again rather than reused, so a grid detached during the move gives false. The result
    // comes from where the grid really stands, so a refused move is false as well.
    grid = ControllerOf(cell->state);
    return grid && grid->CurrentRow() == row && grid->CurrentColumn() == column;
}

namespace {

std::string CellText(PeGridCell* cell)
{
    GridController* grid = ControllerOf(cell->state);
    return grid ? grid->CellText(cell->row, cell->column) : std::string();
}

bool IsCurrentCell(PeGridCell* cell, const GridController& grid)
{
    // An empty grid has no current cell, even where its row and column numbers happen to match.
    return grid.RowsShown() > 0 && cell->row == grid.CurrentRow() && cell->column == grid.CurrentColumn();
}

// Returns the editor, without a new reference, only to the very object noted as editorCell.
// Another object for the same row and column gets null, so the editor never appears under two
// parents.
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
    // ATK's caller does not free the name, so the cell keeps the copy. It stays valid until the
    // name is next asked for or the cell is finalized.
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
    return cell->state->description.c_str();
}

gint CellIndexInParent(AtkObject* object)
{
    PeGridCell* cell = CellOf(object);
    GridController* grid = ControllerOf(cell->state);
    return grid ? CellIndex(*grid, cell->row, cell->column) : -1;
}

GridRect CellRectOf(PeGridCell* cell, const GridController& grid)
{
    // The layout counts rows from the top of the view: with TopRow 10, row 12 is slot 2.
    return grid.Layout().CellRect(cell->column, cell->row - grid.TopRow());
}

}  // namespace

// A partly visible cell counts as showing. The slot and column are checked before the rectangle is
// asked for. Cells scrolled under the fixed columns are out: with a fixed width of 20, a cell at x
// -10 and 30 wide ends at 20 and is hidden, while one at x -9 shows.
bool CellShowing(const GridController& grid, int row, int column)
{
    const GridLayout& layout = grid.Layout();
    const int slot = row - grid.TopRow();
    if (slot < 0 || slot >= layout.PartlyVisibleRows() || column < 0 || column >= layout.ColumnCount())
        return false;
    const GridRect r = layout.CellRect(column, slot);
    return r.x + r.width > layout.FixedWidth() && r.x < layout.ClientWidth() && r.y < layout.ClientHeight();
}

namespace {

AtkStateSet* CellRefStateSet(AtkObject* object)
{
    PeGridCell* cell = CellOf(object);
    AtkStateSet* set = atk_state_set_new();
    GridController* grid = ControllerOf(cell->state);
    // An object can outlast its row or column when the grid shrinks; it then reports itself
    // defunct and nothing else. The set is a new reference that the caller releases.
    if (!grid || cell->row >= grid->RowsShown() || cell->column >= ColumnCount(*grid)) {
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
        return set;
    }
    for (AtkStateType type : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE, ATK_STATE_FOCUSABLE,
                              ATK_STATE_SELECTABLE, ATK_STATE_TRANSIENT, ATK_STATE_SINGLE_LINE})
        atk_state_set_add_state(set, type);
    if (CellShowing(*grid, cell->row, cell->column))
        atk_state_set_add_state(set, ATK_STATE_SHOWING);
    if (IsCurrentCell(cell, *grid)) {
        atk_state_set_add_state(set, ATK_STATE_SELECTED);
        // While the editor is open the focus belongs to it, so the cell stays selected but not
        // focused.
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
    // ref_child hands its caller a reference, whereas gtk_widget_get_accessible only lends one.
    return ATK_OBJECT(g_object_ref(gtk_widget_get_accessible(editor)));
}

void CellFinalize(GObject* object)
{
    PeGridCell* cell = CellOf(object);
    g_free(cell->name);
    // Chains up so that AtkObject releases its own part. The parent is looked up from the object's
    // actual class, which requires that no type derives from this one.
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
    // The table answers in the coordinate system asked for, so adding the cell's offset suits them
    // all: a table at 100,50 and a cell at 40,20 within it give 140,70.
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
    // The move comes first because the editor opens on the current cell. Its success also means
    // there was a controller a moment ago, which the next line relies on.
    if (index != 0 || !cell->state || !MoveToCellOf(cell))
        return FALSE;
    GridController* grid = ControllerOf(cell->state);
    bool opened = false;
    // An editor already open on the cell counts as success.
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
    // Offsets count characters, not bytes. A negative or too large end means the end of the text.
    // It is settled first because it bounds start: on a text of 4 characters, 1 to -1 gives the
    // last three, and 3 to 2 becomes the empty range 2 to 2. The caller frees the result.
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
    // Checked beforehand because g_utf8_offset_to_pointer does not stop at the end of the string.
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
        // Outside the text the range is empty at the nearer end: offset 4 in "Oslo" gives 4 to 4.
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
    // The older boundary request is mapped onto the granularity one; word, sentence and line
    // boundaries all become the whole line.
    return CellStringAt(text, offset,
                        boundary == ATK_TEXT_BOUNDARY_CHAR ? ATK_TEXT_GRANULARITY_CHAR
                                                           : ATK_TEXT_GRANULARITY_LINE,
                        start, end);
}

gchar* CellTextBefore(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end)
{
    // The character before offset 3 is the one at 2. Before offset 0, or before the single
    // whole-text unit, there is nothing.
    if (boundary == ATK_TEXT_BOUNDARY_CHAR && offset > 0)
        return CellTextAt(text, offset - 1, boundary, start, end);
    *start = *end = 0;
    return g_strdup("");
}

gchar* CellTextAfter(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end)
{
    // On the last character this asks one past the end, which CellStringAt answers with an empty
    // range there.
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

}  // namespace
}  // namespace pe::gridaccessible

// Stands outside the namespace because the macro declares and calls the two static functions below
// by names built from pe_grid_cell. The interface tables are filled by the three init functions
// above.
G_DEFINE_TYPE_WITH_CODE(PeGridCell, pe_grid_cell, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, pe::gridaccessible::CellComponentInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, pe::gridaccessible::CellTextInit)
                                G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, pe::gridaccessible::CellActionInit))

static void pe_grid_cell_class_init(PeGridCellClass* klass)
{
    // Slots not set here keep AtkObject's own behaviour.
    AtkObjectClass* object = ATK_OBJECT_CLASS(klass);
    object->get_name = pe::gridaccessible::CellName;
    object->get_description = pe::gridaccessible::CellDescription;
    object->get_index_in_parent = pe::gridaccessible::CellIndexInParent;
    object->ref_state_set = pe::gridaccessible::CellRefStateSet;
    object->get_n_children = pe::gridaccessible::CellChildCount;
    object->ref_child = pe::gridaccessible::CellRefChild;
    G_OBJECT_CLASS(klass)->finalize = pe::gridaccessible::CellFinalize;
}

// GObject hands out zeroed instances, so name starts null and the first g_free in CellName does
// nothing. Whoever creates the cell sets its state, row and column.
static void pe_grid_cell_init(PeGridCell*) {}
