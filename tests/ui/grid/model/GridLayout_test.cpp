// The grid's pixel arithmetic from given font measurements.
#include "ui/grid/model/GridLayout.h"

#include <gtest/gtest.h>

namespace pe {
namespace {

TEST(GridLayout, IndicatorColumnIsTwelvePixelsAtNinetySixDpiAndScalesWithTheFont)
{
    // Each width is 12 * ppi / 96, so 120 gives 15 and 72 gives 9. A resolution of 0 must still
    // yield 12, or the indicator column would vanish.
    const struct {
        double ppi;
        int width;
    } cases[] = {{96, 12}, {120, 15}, {144, 18}, {72, 9}, {0, 12}};
    for (const auto& c : cases)
        EXPECT_EQ(GridLayout::IndicatorWidth(c.ppi), c.width) << c.ppi;
}

TEST(GridLayout, RowHeightIsTheHeightOfFjPlusFive)
{
    EXPECT_EQ(GridLayout::RowHeight(13), 18);
    EXPECT_EQ(GridLayout::RowHeight(17), 22);
}

TEST(GridLayout, ColumnWidthFollowsAverageCharacterWidthAndTitle)
{
    // The expected width is the larger of two candidates: half of MX times the character count,
    // taken as at least 10, and the title's pixels plus 6. For "ATitel", 10 * 8 = 80 loses to 100
    // + 6 = 106; for twelve letters at 70 pixels, 12 * 8 = 96 beats 76.
    const struct {
        int mx;
        std::string title;
        int titlePixels;
        int expected;
        const char* why;
    } cases[] = {
        {16, "PLID", 27, 80, "short title: 10 average characters of 8"},
        {17, "PLID", 27, 80, "the average character is half of MX, rounded down"},
        {16, "ATitel", 100, 106, "a title wider than 10 characters of text wins, plus 6"},
        {16, "ABCDEFGHIJKL", 70, 96, "12 characters of title: 12 average characters"},
        {16, "ABCDEFGHIJKL", 95, 101, "12 characters but wider in pixels: pixel width plus 6"},
        {16, "\xC3\x84\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA9\xC3\xA8\xC3\xA0\xC3\xA2\xC3\xAA\xC3\xAE\xC3\xB4", 60,
         88, "11 letters in 22 bytes count as 11 characters"},
        {0, "Af1", 20, 26, "no measured average width: the title decides"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GridLayout::DefaultColumnWidth(c.mx, 10, c.title, c.titlePixels), c.expected) << c.why;
}

class GridLayoutGeometry : public ::testing::Test {
protected:
    // Runs before each test on a fresh fixture object, so sizes and offsets changed in one test
    // never reach the next.
    void SetUp() override
    {
        layout.SetRowHeight(18);
        layout.SetIndicatorWidth(12);
        // The columns total 200 pixels and start right of the 12-pixel indicator: on screen,
        // unscrolled, they span 12 to 92, 92 to 152 and 152 to 212.
        layout.SetColumnWidths({80, 60, 60});
        layout.SetClientSize(200, 100);
    }
    GridLayout layout;
};

TEST_F(GridLayoutGeometry, CountsFullyAndPartlyVisibleRowsUnderTheTitles)
{
    EXPECT_EQ(layout.TitleHeight(), 18);
    EXPECT_EQ(layout.FullyVisibleRows(), 4);   // (100 - 18) / 18
    EXPECT_EQ(layout.PartlyVisibleRows(), 5);  // 82 pixels reach into a fifth row
    // Without titles the full 100 pixels go to rows: 100 / 18 gives 5.
    layout.SetShowTitles(false);
    EXPECT_EQ(layout.FullyVisibleRows(), 5);
    layout.SetClientSize(200, 10);
    EXPECT_EQ(layout.FullyVisibleRows(), 1) << "paging never stands still";
}

TEST_F(GridLayoutGeometry, HitTestFindsTitlesIndicatorCellsAndBorders)
{
    // Slots count rows down from the first one under the titles, and -1 marks a part that does not
    // apply. At y = 99, (99 - 18) / 18 gives slot 4, the partly visible row, which still takes
    // hits.
    const struct {
        int x, y;
        GridHit::Area area;
        int column, slot;
    } cases[] = {
        {5, 5, GridHit::Area::Corner, -1, -1},      {20, 5, GridHit::Area::Title, 0, -1},
        {93, 5, GridHit::Area::TitleBorder, 0, -1},  // column 0 ends at x = 92
        {93, 30, GridHit::Area::Cell, 1, 0},         // no borders in the data rows
        {20, 30, GridHit::Area::Cell, 0, 0},        {5, 40, GridHit::Area::Indicator, -1, 1},
        {190, 99, GridHit::Area::Cell, 2, 4},       {-1, 30, GridHit::Area::Outside, -1, -1},
    };
    for (const auto& c : cases) {
        const GridHit hit = layout.HitTest(c.x, c.y, 3);
        EXPECT_EQ(hit.area, c.area) << c.x << "," << c.y;
        EXPECT_EQ(hit.column, c.column) << c.x << "," << c.y;
        EXPECT_EQ(hit.slot, c.slot) << c.x << "," << c.y;
    }
    // At 300 wide the columns end at 212, leaving empty space that belongs to no cell.
    layout.SetClientSize(300, 100);
    EXPECT_EQ(layout.HitTest(250, 30).area, GridHit::Area::Outside) << "right of the last column";
}

TEST_F(GridLayoutGeometry, HorizontalScrollKeepsTheIndicatorFixed)
{
    // 200 wide: 188 for 200 pixels of columns.
    EXPECT_EQ(layout.MaxLeftOffset(), 12);
    layout.SetLeftOffset(50);
    EXPECT_EQ(layout.LeftOffset(), 12) << "clamped";
    // Column 0 now begins at 12 - 12 = 0, beneath the indicator, so the indicator has to win the
    // hit at x = 5.
    EXPECT_EQ(layout.ColumnLeft(0), 0);
    EXPECT_EQ(layout.HitTest(5, 30).area, GridHit::Area::Indicator);
    EXPECT_EQ(layout.HitTest(13, 30).column, 0);
}

TEST_F(GridLayoutGeometry, OffsetToShowColumnScrollsOnlyAsFarAsNeeded)
{
    // Column 1 spans 80 to 140 in unscrolled column pixels, so showing its right edge takes 140 -
    // 100 = 40.
    layout.SetClientSize(112, 100);  // 100 pixels for the columns
    EXPECT_EQ(layout.OffsetToShowColumn(0), 0);
    EXPECT_EQ(layout.OffsetToShowColumn(1), 40);   // right edge 140 at the view's right edge
    EXPECT_EQ(layout.OffsetToShowColumn(2), 100);  // the last column fully in view
    // The view now covers column pixels 100 to 200, which cuts off the first 20 of column 1.
    layout.SetLeftOffset(100);
    EXPECT_EQ(layout.OffsetToShowColumn(1), 80) << "scrolls back to the column's left edge";
    EXPECT_EQ(layout.OffsetToShowColumn(2), 100) << "already visible: unchanged";
}

}  // namespace
}  // namespace pe
