/*
 * Computes where the titles, the indicator column and the data cells lie in pixels, and which of
 * them a point falls on. Columns are placed by summing widths from the fixed left part and
 * subtracting the scroll offset, while rows are equal slots below the titles. Drawing rectangles
 * and hit testing share ColumnLeft, so they agree at any scroll position.
 */
#include "ui/grid/model/GridLayout.h"

#include <algorithm>
#include <cmath>

namespace pe {

int GridLayout::IndicatorWidth(double pixelsPerInch)
{
    // Written as a negated test so that NaN, for which every comparison is false, also falls back
    // to 96.
    if (!(pixelsPerInch > 0))
        pixelsPerInch = 96.0;
    return static_cast<int>(std::lround(12.0 * pixelsPerInch / 96.0));
}

int GridLayout::RowHeight(int fjHeight)
{
    return fjHeight + 5;
}

int GridLayout::CharacterCount(const std::string& text)
{
    int count = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx; counting the other bytes counts each
    // character once.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

int GridLayout::DefaultColumnWidth(int mxWidth, int displayWidth, const std::string& title,
                                   int titlePixelWidth)
{
    // Integer halving drops an odd pixel. With mxWidth 16, displayWidth 10 and a title of 4
    // characters the width is 8 * 10 = 80; a title 90 pixels wide raises it to 96.
    const int averageChar = mxWidth / 2;
    const int titleChars = CharacterCount(title);
    int width = averageChar * (titleChars < displayWidth ? displayWidth : titleChars);
    return std::max(width, titlePixelWidth + 6);
}

void GridLayout::SetClientSize(int width, int height)
{
    clientWidth_ = std::max(0, width);
    clientHeight_ = std::max(0, height);
    // A wider client lowers the largest allowed offset, so the old one is clamped again. Setting
    // the column widths does not do this.
    SetLeftOffset(leftOffset_);
}

void GridLayout::SetLeftOffset(int offset)
{
    leftOffset_ = std::clamp(offset, 0, MaxLeftOffset());
}

int GridLayout::DataWidth() const noexcept
{
    int total = 0;
    for (int w : widths_)
        total += w;
    return total;
}

int GridLayout::DataViewWidth() const noexcept
{
    return std::max(0, clientWidth_ - FixedWidth());
}

int GridLayout::MaxLeftOffset() const noexcept
{
    return std::max(0, DataWidth() - DataViewWidth());
}

int GridLayout::FullyVisibleRows() const noexcept
{
    return std::max(1, (clientHeight_ - TitleHeight()) / rowHeight_);
}

int GridLayout::PartlyVisibleRows() const noexcept
{
    const int space = clientHeight_ - TitleHeight();
    if (space <= 0)
        return 0;
    // Rounds up, so a cut-off slot counts: 45 pixels with rows of 20 give 3.
    return (space + rowHeight_ - 1) / rowHeight_;
}

int GridLayout::ColumnLeft(int column) const
{
    int x = FixedWidth() - leftOffset_;
    for (int i = 0; i < column; ++i)
        x += widths_.at(i);
    return x;
}

GridRect GridLayout::CellRect(int column, int slot) const
{
    return {ColumnLeft(column), TitleHeight() + slot * rowHeight_, widths_.at(column), rowHeight_};
}

GridRect GridLayout::TitleRect(int column) const
{
    return {ColumnLeft(column), 0, widths_.at(column), TitleHeight()};
}

GridRect GridLayout::IndicatorRect(int slot) const
{
    return {0, TitleHeight() + slot * rowHeight_, FixedWidth(), rowHeight_};
}

int GridLayout::OffsetToShowColumn(int column) const
{
    int left = 0;
    for (int i = 0; i < column; ++i)
        left += widths_.at(i);
    const int right = left + widths_.at(column);
    const int view = DataViewWidth();
    int offset = leftOffset_;
    // The right edge is brought in first and the left edge last, so the left wins for a column
    // wider than the view. For a column from 100 to 400 in a view of 200 at offset 0, the first
    // step gives 200 and the second 100.
    if (right - offset > view)
        offset = right - view;
    if (left < offset)
        offset = left;
    return std::clamp(offset, 0, MaxLeftOffset());
}

GridHit GridLayout::HitTest(int x, int y, int borderTolerance) const
{
    GridHit hit;
    if (x < 0 || y < 0 || x >= clientWidth_ || y >= clientHeight_)
        return hit;
    const bool inTitles = y < TitleHeight();
    // The layout holds no row count, so the slot may lie past the last row of data.
    if (!inTitles)
        hit.slot = (y - TitleHeight()) / rowHeight_;
    if (x < FixedWidth()) {
        hit.area = inTitles ? GridHit::Area::Corner : GridHit::Area::Indicator;
        return hit;
    }
    int left = ColumnLeft(0);
    for (int column = 0; column < ColumnCount(); ++column) {
        const int right = left + widths_[column];
        // Tested before the column's inside, so the first pixels of the next title still belong to
        // this border: with a tolerance of 3 and an edge at 100, x from 97 to 103 hits it.
        if (inTitles && borderTolerance > 0 && std::abs(x - right) <= borderTolerance) {
            hit.area = GridHit::Area::TitleBorder;
            hit.column = column;
            return hit;
        }
        if (x >= left && x < right) {
            hit.area = inTitles ? GridHit::Area::Title : GridHit::Area::Cell;
            hit.column = column;
            return hit;
        }
        left = right;
    }
    hit.slot = -1;
    return hit;
}

}  // namespace pe
