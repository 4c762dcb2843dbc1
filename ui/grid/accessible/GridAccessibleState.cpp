#include "ui/grid/accessible/GridAccessibleState.h"

#include "ui/grid/accessible/GridAccessibleCell.h"
#include "ui/grid/accessible/GridAccessibleHeader.h"
#include "ui/grid/accessible/GridArea.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace pe::gridaccessible {

namespace {

void CellGone(gpointer data, GObject* object);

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

void DropAllCells(TableState& state)
{
    std::map<std::pair<int, int>, PeGridCell*> cells;
    cells.swap(state.cells);
    for (auto& [key, cell] : cells)
        MakeDefunct(state, cell);
}

// The headers go with the columns they stood for; one still held elsewhere
// is defunct and no longer holds the table.
void DropHeaders(TableState& state)
{
    std::vector<AtkObject*> headers;
    headers.swap(state.headers);
    for (AtkObject* header : headers) {
        reinterpret_cast<PeGridHeader*>(header)->state = nullptr;
        atk_object_notify_state_change(header, ATK_STATE_DEFUNCT, TRUE);
        atk_object_set_parent(header, nullptr);
        g_object_unref(header);
    }
}

// How a change of rows is told: a row the user added or removed (the new
// row, a cancel, a delete) as rows and as the table's children; rows read on
// from the file, or all rows gone with the data, as rows only (that may be a
// million rows, and the table manages its children: readers do not follow
// them one by one).
enum class RowChange { User, Bulk };

// |delta| rows added at `at` (delta > 0) or removed from `at` on (delta < 0),
// signalled; the cells made so far follow their rows, those of removed rows
// go defunct.
void ShiftRows(TableState& state, int at, int delta, RowChange change)
{
    GridController* grid = ControllerOf(&state);
    const int columns = grid ? ColumnCount(*grid) : 0;
    std::map<std::pair<int, int>, PeGridCell*> kept;
    std::map<std::pair<int, int>, PeGridCell*> gone;
    for (auto& [key, cell] : state.cells) {
        if (cell->row < at) {
            kept[key] = cell;
        } else if (delta < 0 && cell->row < at - delta) {
            gone[key] = cell;
        } else {
            cell->row += delta;
            kept[{cell->row, cell->column}] = cell;
        }
    }
    state.cells.swap(kept);
    if (change == RowChange::User && delta < 0 && grid) {
        // Told with the indices the cells had, and the object where one was made.
        for (int row = at - delta - 1; row >= at; --row) {
            for (int column = columns - 1; column >= 0; --column) {
                auto it = gone.find({row, column});
                const int index = CellIndex(*grid, row, column);
                if (index >= 0)
                    g_signal_emit_by_name(state.table, "children-changed::remove", index,
                                          it != gone.end() ? static_cast<gpointer>(it->second) : nullptr);
            }
        }
    }
    for (auto& [key, cell] : gone)
        MakeDefunct(state, cell);
    g_signal_emit_by_name(state.table, delta > 0 ? "row-inserted" : "row-deleted", at, std::abs(delta));
    if (change == RowChange::User && delta > 0 && grid) {
        // No object passed: a reader asks for the child at the index.
        for (int row = at; row < at + delta; ++row) {
            for (int column = 0; column < columns; ++column) {
                const int index = CellIndex(*grid, row, column);
                if (index >= 0)
                    g_signal_emit_by_name(state.table, "children-changed::add", index, nullptr);
            }
        }
    }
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

// Entering a row, a reader reads the row's cells that are on screen, from
// the first. Where that does not tell where the cursor went, the current
// cell's description does: the column, when the step changed it (from
// column `from`) together with the row and the reading does not begin with
// it; the row's first cell (its key as shown), when it is off screen.
std::string PositionText(const GridController& grid, int row, int column, int from)
{
    const int columns = ColumnCount(grid);
    if (row < 0 || column < 0 || column >= columns)
        return {};
    int first = 0;
    while (first < columns && !CellShowing(grid, row, first))
        ++first;
    std::string text;
    if (from >= 0 && from != column && column != first)
        text = grid.Columns()[column].title;
    const std::string key = grid.CellText(row, 0);
    if (first != 0 && !key.empty()) {
        if (!text.empty())
            text += ", ";
        text += grid.Columns()[0].title + " " + key;
    }
    return text;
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

}  // namespace

void Apply(TableState& state, const GridEvent& event)
{
    using K = GridEventKind;
    TableState::Outcome& outcome = state.outcome;
    switch (event.kind) {
    case K::RowsInserted:
    case K::RowsRemoved:
        if (event.count > 0)
            ShiftRows(state, event.at, event.kind == K::RowsInserted ? event.count : -event.count,
                      event.fromFile ? RowChange::Bulk : RowChange::User);
        return;
    case K::RowWritten:
        outcome.end = TableState::Outcome::End::Written;
        return;
    case K::ChangeCancelled:
        outcome.end = TableState::Outcome::End::Cancelled;
        return;
    case K::CursorMoved:
        outcome.moved = true;
        outcome.rowEntered = outcome.rowEntered || event.from.row != event.to.row;
        return;
    case K::RowStateChanged:
        outcome.stateChanged = true;
        return;
    case K::EditorOpened:
        // The open editor tells its row's state. Given before the editor
        // takes the focus, a reader presents it with the editor, once.
        if (PeGridArea* area = AreaOf(state.area); area && area->editor) {
            if (GridController* grid = ControllerOf(&state))
                atk_object_set_description(gtk_widget_get_accessible(area->editor),
                                           StateText(grid->IndicatorOf(grid->CurrentRow())));
        }
        return;
    case K::EditorClosed:
        return;  // the editor leaves its cell as the view hides it (Sync)
    case K::RowChanged:
        // Told when the step ends, unless the cursor moved on: the cell it
        // lands on is announced with its value.
        if (GridController* grid = ControllerOf(&state);
            grid && event.at == grid->CurrentRow() &&
            std::find(event.columns.begin(), event.columns.end(), grid->CurrentColumn()) !=
                event.columns.end())
            outcome.valueChanged = true;
        return;
    }
}

void Hold(TableState& state, bool held)
{
    state.hold = std::max(0, state.hold + (held ? 1 : -1));
    if (state.hold == 0)
        Sync(state);
}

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

int CellIndex(const GridController& grid, int row, int column)
{
    const long long columns = ColumnCount(grid);
    const long long index = (row + 1LL) * columns + column;
    return index > INT_MAX ? -1 : static_cast<int>(index);
}

AtkObject* HeaderAt(TableState& state, int column)
{
    GridController* grid = ControllerOf(&state);
    if (!grid || column < 0 || column >= ColumnCount(*grid))
        return nullptr;
    if (state.headers.empty()) {
        for (int c = 0; c < ColumnCount(*grid); ++c) {
            AtkObject* header = ATK_OBJECT(g_object_new(pe_grid_header_get_type(), nullptr));
            reinterpret_cast<PeGridHeader*>(header)->column = c;
            reinterpret_cast<PeGridHeader*>(header)->state = &state;
            header->role = ATK_ROLE_TABLE_COLUMN_HEADER;
            atk_object_set_name(header, grid->Columns()[c].title.c_str());
            atk_object_set_parent(header, state.table);
            state.headers.push_back(header);
        }
    }
    return column < static_cast<int>(state.headers.size()) ? state.headers[column] : nullptr;
}

bool AreaFocused(const TableState& state, const GridController& grid)
{
    return grid.HasFocus() && state.area && gtk_widget_has_focus(state.area);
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

void SetCurrent(TableState& state, PeGridCell* cell)
{
    if (state.current)
        g_object_unref(state.current);
    state.current = cell;
}

namespace {

void BlockModuleFocus(TableState& state, bool block)
{
    if (!state.moduleFocusHandler || block == state.moduleFocusBlocked)
        return;
    state.moduleFocusBlocked = block;
    if (block)
        g_signal_handler_block(state.table, state.moduleFocusHandler);
    else
        g_signal_handler_unblock(state.table, state.moduleFocusHandler);
}

}  // namespace

// The module's handler marks the object it was last told took the focus (a
// cell the table announced) when the drawing area takes the keyboard. Within
// a step that is the cell the step leaves: Enter in the editor open in the
// last column gives the keyboard back to the area before the cursor goes on
// to the next row, and the old cell would be marked focused just before the
// step's outcome announces the new one. Held, the focus is told once, by the
// outcome, on the cell the step ends on.
void AreaFocusIn(TableState& state, bool done)
{
    if (done) {
        BlockModuleFocus(state, false);
    } else if (state.hold > 0) {
        state.focusInHeld = true;
        BlockModuleFocus(state, true);
    }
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
        state.outcome.moved = state.outcome.rowEntered = true;
        if (reordered)
            g_signal_emit_by_name(state.table, "column-reordered");
    }

    // A step in progress: the cursor is told when it ends.
    if (state.hold > 0)
        return;

    // The cursor.
    const bool editorOpen = grid->EditorOpen() && area && area->editor;
    const bool editorFocused = area && area->editor && gtk_widget_has_focus(area->editor);
    const int row = grid->CurrentRow();
    const int column = grid->CurrentColumn();
    const bool focused = AreaFocused(state, *grid);
    const TableState::Outcome outcome = state.outcome;
    state.outcome = {};
    const bool focusInHeld = state.focusInHeld;
    state.focusInHeld = false;
    BlockModuleFocus(state, false);
    const bool cellGone = !state.current || !state.current->state;
    const bool moved = outcome.moved || cellGone;
    const bool rowEntered = outcome.rowEntered || cellGone;
    if (moved || (focused && !state.focused)) {
        const int from = moved && state.current ? state.current->column : column;
        state.position = rowEntered ? PositionText(*grid, row, column, from) : std::string();
    }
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
        AtkObject* cell = RefCell(state, row, column);
        SetCurrent(state, cell ? CellOf(cell) : nullptr);
        if (cell) {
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
    } else if (focused && !state.focused && focusInHeld) {
        // No row to show: the table itself took the focus, as the module
        // would have told it had the step not held its notice.
        atk_object_notify_state_change(state.table, ATK_STATE_FOCUSED, TRUE);
    } else if (state.current && outcome.valueChanged) {
        // The value shown changed (after a post, a cancel, a value set in
        // the editor or the edit box).
        g_object_notify(G_OBJECT(state.current), "accessible-name");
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
    std::string notice = StateText(indicator);
    bool tell = false;
    if (!rowEntered) {
        using End = TableState::Outcome::End;
        if (outcome.end == End::Cancelled) {
            notice = "change cancelled";
            tell = true;
        } else if (outcome.stateChanged && outcome.end != End::Written) {
            tell = true;
        }
    }
    if (tell)
        state.position.clear();  // a change on the same cell is told on its own
    state.description = state.position;
    if (!state.description.empty() && !notice.empty())
        state.description += ", ";
    state.description += notice;
    if (notice != state.notice || tell) {
        state.notice = notice;
        if (tell && state.current && focused && !state.editorOpen && !notice.empty())
            g_object_notify(G_OBJECT(state.current), "accessible-description");
        // The open editor has the focus: it tells its row's state.
        AtkObject* editor = state.editorOpen ? gtk_widget_get_accessible(area->editor) : nullptr;
        const char* told = editor ? atk_object_get_description(editor) : nullptr;
        if (tell && editor && !notice.empty() && notice != (told ? told : ""))
            atk_object_set_description(editor, notice.c_str());
    }
}

// The widget or its controller is gone: everything made goes defunct.
void Detach(TableState& state)
{
    if (GridController* grid = ControllerOf(&state))
        grid->RemoveListener(&state);
    BlockModuleFocus(state, false);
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

}  // namespace pe::gridaccessible

namespace pe {

void TableState::GridChanged(const GridEvent& event) noexcept
{
    gridaccessible::Apply(*this, event);
}

void TableState::GridRefreshed() noexcept
{
    gridaccessible::Sync(*this);
}

void TableState::GridStepHeld(bool held) noexcept
{
    gridaccessible::Hold(*this, held);
}

}  // namespace pe
