// The grid's mouse rules: a press on a cell or the indicator moves the
// cursor there, a press on the current cell opens its editor when released
// there, dragging a title border resizes its column and dragging a title
// moves it, the wheel steps through the rows. They act on the grid through
// the few steps of GridMouseTarget and keep only the drag in progress.
#pragma once

#include "ui/grid/model/GridCellEditor.h"
#include "ui/grid/model/GridLayout.h"
#include "ui/grid/model/GridOptions.h"

namespace pe {

enum class GridMouseButton { Left, Middle, Right };

// What the mouse rules ask of the grid (the controller).
class GridMouseTarget {
public:
    virtual const GridLayout& Layout() const noexcept = 0;
    virtual const GridOptions& Options() const noexcept = 0;
    virtual int TopRow() const noexcept = 0;
    virtual int CurrentRow() const noexcept = 0;
    virtual int CurrentColumn() const noexcept = 0;
    // The hit of a point, with title borders when columns can be resized.
    virtual GridHit HitTest(int x, int y) const = 0;
    // A left press at hit: the grid takes the focus and, on a cell or the
    // indicator, the cursor moves there, as one step. True when the press
    // was on the current cell with its editor closed.
    virtual bool PressAt(const GridHit& hit) = 0;
    virtual bool OpenEditor(EditorOpenMode mode) = 0;
    virtual void ResizeColumn(int column, int width) = 0;
    virtual void MoveColumn(int from, int to) = 0;
    // Steps through the rows as Up and Down do (positive: down), as one step.
    virtual void WheelRows(int steps) = 0;

protected:
    ~GridMouseTarget() = default;
};

class GridMouse {
public:
    explicit GridMouse(GridMouseTarget& grid) noexcept : grid_(grid) {}
    GridMouse(const GridMouse&) = delete;
    GridMouse& operator=(const GridMouse&) = delete;

    // Coordinates are those of the drawing area.
    void Down(int x, int y, GridMouseButton button);
    void Move(int x, int y);
    void Up(int x, int y, GridMouseButton button);
    void Wheel(int steps) { grid_.WheelRows(steps); }  // positive: down

private:
    enum class DragKind { None, PendingEditor, Resize, PendingMove, Move };
    struct Drag {
        DragKind kind = DragKind::None;
        int column = -1;
        int startX = 0;
        int startWidth = 0;
    };

    int ColumnAtX(int x) const;

    GridMouseTarget& grid_;
    Drag drag_;
};

}  // namespace pe
