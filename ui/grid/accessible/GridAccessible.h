// What a screen reader sees of the grid. The grid's drawing area is a widget
// type of its own, and an ATK factory is registered for that type, the way
// GTK's own widgets get theirs from the accessibility module: when an
// assistive technology asks, the area's accessible is a table (named, with
// its column headers) whose cells are made on demand; the current cell is
// its active descendant, and the open cell editor sits inside that cell.
// Nothing is made until the accessible is asked for; until then every call
// below costs a pointer test.
#pragma once

#include <string>

typedef struct _GtkWidget GtkWidget;

namespace pe {

class GridController;
struct GridEvent;

// A new drawing area for the grid, showing what controller reports; name is
// the accessible table's name.
GtkWidget* NewGridArea(GridController* controller, const std::string& name);
// The cell editor widget, reported inside the current cell while it is open.
void SetGridAreaEditor(GtkWidget* area, GtkWidget* editor) noexcept;
// The controller is going away: the accessible, if any, goes defunct.
void DetachGridArea(GtkWidget* area) noexcept;
// What the grid shows may have changed (rows, cursor, focus, columns, the
// editor): the accessible, if any, compares with what it last reported and
// emits the table's row signals, the active-descendant and focus events.
void GridAccessibleUpdate(GtkWidget* area) noexcept;

// What happened in the grid (the controller's event): rows are signalled at
// once; the cursor, the row's state and the editor are told when the step
// ends.
void GridAccessibleEvent(GtkWidget* area, const GridEvent& event) noexcept;

// While held (calls nest), the cursor is not announced; releasing the last
// hold announces the cell the step ended on, once.
void GridAccessibleHold(GtkWidget* area, bool hold) noexcept;

}  // namespace pe
