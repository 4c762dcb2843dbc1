// A cell of the grid's accessible table, made on demand: its text, its
// states, its place, the action that opens the cell editor on it, and the
// open editor as its child.
#pragma once

#include <atk/atk.h>

namespace pe {
class GridController;
struct TableState;
}  // namespace pe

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

extern "C" GType pe_grid_cell_get_type();

namespace pe::gridaccessible {

PeGridCell* CellOf(gpointer object);
// Makes the cell current and gives the grid the focus, as a click would;
// true when the cell is current afterwards.
bool MoveToCellOf(PeGridCell* cell);
// Whether the cell at row, column is on screen: a reader reads a row by the
// cells that are.
bool CellShowing(const GridController& grid, int row, int column);

}  // namespace pe::gridaccessible
