// The grid's geometry: the pixel arithmetic of rows and columns, free of any
// toolkit. Font measurements come in as plain numbers, so the arithmetic can
// be checked without a display.
#pragma once

#include <string>
#include <vector>

namespace pe {

// What the grid measures in its font.
struct GridFontMetrics {
    int fjHeight = 0;             // pixel height of the text "Fj"
    int mxWidth = 0;              // pixel width of the text "MX"
    double pixelsPerInch = 96.0;  // resolution of the font
};

// Where a point of the grid's drawing area falls.
struct GridHit {
    enum class Area {
        Outside,      // right of the last column or below the last row slot
        Corner,       // the title cell of the indicator column
        Title,        // a column title
        TitleBorder,  // the right edge of a column title, where it can be resized
        Indicator,    // an indicator cell
        Cell,         // a data cell
    };
    Area area = Area::Outside;
    int column = -1;  // display index of the column (Title, TitleBorder, Cell)
    int slot = -1;    // visible row slot counted from 0 under the titles (Indicator, Cell)
};

struct GridRect {
    int x = 0, y = 0, width = 0, height = 0;
};

class GridLayout {
public:
    // The indicator column is 12 pixels at 96 pixels per inch.
    static int IndicatorWidth(double pixelsPerInch);
    // The height of a row: the text "Fj" plus 5.
    static int RowHeight(int fjHeight);
    // The width of a column without a stored width: the average character
    // width (half of "MX") times the field's display width, or times the
    // title's length when that is longer; raised to the title's pixel width
    // plus 6.
    static int DefaultColumnWidth(int mxWidth, int displayWidth, const std::string& title,
                                  int titlePixelWidth);
    // Number of characters of a UTF-8 text.
    static int CharacterCount(const std::string& text);

    void SetRowHeight(int height) { rowHeight_ = height < 1 ? 1 : height; }
    void SetIndicatorWidth(int width) { indicatorWidth_ = width; }
    void SetShowTitles(bool show) { showTitles_ = show; }
    void SetShowIndicator(bool show) { showIndicator_ = show; }
    void SetColumnWidths(std::vector<int> widths) { widths_ = std::move(widths); }
    void SetClientSize(int width, int height);
    // Horizontal scroll position of the data columns, in pixels; clamped.
    void SetLeftOffset(int offset);

    int RowHeight() const noexcept { return rowHeight_; }
    int TitleHeight() const noexcept { return showTitles_ ? rowHeight_ : 0; }
    int FixedWidth() const noexcept { return showIndicator_ ? indicatorWidth_ : 0; }
    int ClientWidth() const noexcept { return clientWidth_; }
    int ClientHeight() const noexcept { return clientHeight_; }
    int LeftOffset() const noexcept { return leftOffset_; }
    int ColumnCount() const noexcept { return static_cast<int>(widths_.size()); }
    int ColumnWidth(int column) const { return widths_.at(column); }
    const std::vector<int>& ColumnWidths() const noexcept { return widths_; }
    // Width of all data columns together.
    int DataWidth() const noexcept;
    // Width available to the data columns right of the indicator.
    int DataViewWidth() const noexcept;
    int MaxLeftOffset() const noexcept;

    // Rows entirely inside the drawing area under the titles, at least 1.
    int FullyVisibleRows() const noexcept;
    // Row slots that show at least one pixel.
    int PartlyVisibleRows() const noexcept;

    // The x of a column's left edge in the drawing area (scroll applied).
    int ColumnLeft(int column) const;
    GridRect CellRect(int column, int slot) const;
    GridRect TitleRect(int column) const;
    GridRect IndicatorRect(int slot) const;

    // The leftOffset that brings the column fully into view (or its left
    // edge, when it is wider than the view), keeping the offset otherwise.
    int OffsetToShowColumn(int column) const;

    // borderTolerance: how close to a title's right edge counts as its
    // border (0: borders are never reported).
    GridHit HitTest(int x, int y, int borderTolerance = 0) const;

private:
    int rowHeight_ = 1;
    int indicatorWidth_ = 12;
    bool showTitles_ = true;
    bool showIndicator_ = true;
    std::vector<int> widths_;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    int leftOffset_ = 0;
};

}  // namespace pe
