// What a screen reader sees of the grid. The grid's drawing area is a widget
// type of its own, and an ATK factory is registered for that type, the way
// GTK's own widgets get theirs from the accessibility module: when an
// assistive technology asks, the area's accessible is a table (named, with
// its column headers) whose cells are made on demand; the current cell is
// its active descendant, and the open cell editor sits inside that cell.
// Nothing is made until the accessible is asked for; once made, the table
// registers itself as a listener of the grid's controller and hears its
// events directly (GridListener), and watches the area's and the editor's
// focus; the view tells it nothing.
#pragma once

#include <string>

typedef struct _GtkWidget GtkWidget;

namespace pe {

class GridController;

// A new drawing area for the grid, showing what controller reports; name is
// the accessible table's name.
GtkWidget* NewGridArea(GridController* controller, const std::string& name);
// The cell editor widget, reported inside the current cell while it is open.
void SetGridAreaEditor(GtkWidget* area, GtkWidget* editor) noexcept;
// The controller is going away: the accessible, if any, stops listening to
// it and goes defunct.
void DetachGridArea(GtkWidget* area) noexcept;

// A step of the accessible's own (a cell taking the focus): held like the
// grid's steps (calls nest), the cursor is not announced; releasing the last
// hold announces the cell the step ended on, once.
void GridAccessibleHold(GtkWidget* area, bool hold) noexcept;

}  // namespace pe
