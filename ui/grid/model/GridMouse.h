// The grid's mouse rules: a press on a cell or the indicator moves the
// cursor there, a press on the current cell opens its editor when released
// there, dragging a title border resizes its column and dragging a title
// moves it, the wheel steps through the rows. They act on the grid through
// its controller's own steps.
#pragma once

namespace pe {

class GridController;

enum class GridMouseButton { Left, Middle, Right };

class GridMouse {
public:
    explicit GridMouse(GridController& grid) noexcept : grid_(grid) {}
    GridMouse(const GridMouse&) = delete;
    GridMouse& operator=(const GridMouse&) = delete;

    // Coordinates are those of the drawing area.
    void Down(int x, int y, GridMouseButton button);
    void Move(int x, int y);
    void Up(int x, int y, GridMouseButton button);
    void Wheel(int steps);  // positive: down

private:
    enum class DragKind { None, PendingEditor, Resize, PendingMove, Move };
    struct Drag {
        DragKind kind = DragKind::None;
        int column = -1;
        int startX = 0;
        int startWidth = 0;
    };

    int ColumnAtX(int x) const;
    void WheelStep(int direction);

    GridController& grid_;
    Drag drag_;
};

}  // namespace pe
