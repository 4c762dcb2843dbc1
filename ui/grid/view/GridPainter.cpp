/*
 * Draws the grid with Cairo and Pango for one expose, and measures text in a widget's font.
 * PaintGrid builds a painter, which takes the colours, the size and the visible rows from the
 * controller once, and then runs its steps in order. The background comes first because ordinary
 * cells are not filled. Cells and titles each clip themselves to their own area, so a column
 * scrolled sideways does not run under the indicator column. The layout helpers serve both the
 * painter and callers that only need a text's size.
 */
#include "ui/grid/view/GridPainter.h"

#include "ui/grid/model/GridController.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

namespace pe {

void TextLayoutRelease::operator()(PangoLayout* layout) const noexcept
{
    g_object_unref(layout);
}

TextLayout NewTextLayout(GtkWidget* widget, const std::string& text)
{
    // The new layout's reference passes to the smart pointer, which drops it through
    // TextLayoutRelease.
    TextLayout layout(gtk_widget_create_pango_layout(widget, nullptr));
    pango_layout_set_text(layout.get(), text.c_str(), static_cast<int>(text.size()));
    return layout;
}

TextSize PixelSizeOf(PangoLayout* layout)
{
    TextSize size;
    pango_layout_get_pixel_size(layout, &size.width, &size.height);
    return size;
}

TextSize MeasureText(GtkWidget* widget, const std::string& text)
{
    // The temporary layout lives until the end of the full expression, so the raw pointer stays
    // valid during the measuring.
    return PixelSizeOf(NewTextLayout(widget, text).get());
}

namespace {

constexpr int kCellPadding = 3;  // text inset from the cell's left and right edges

struct CairoRelease {
    void operator()(cairo_t* cr) const noexcept { cairo_destroy(cr); }
};
using CairoContext = std::unique_ptr<cairo_t, CairoRelease>;

struct Rgb {
    double r, g, b;
};

Rgb FromGdk(const GdkColor& c)
{
    // GdkColor channels have 16 bits, so 65535 becomes Cairo's 1.0.
    return {c.red / 65535.0, c.green / 65535.0, c.blue / 65535.0};
}
Rgb FromTColor(std::uint32_t c)
{
    // Red is the lowest byte: 0x000000FF gives 1, 0, 0, and 0x00FF0000 is pure blue.
    return {(c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0};
}

// One expose's drawing: the context, the colours and the rows shown.
class GridPainter {
public:
    GridPainter(GtkWidget* area, const GridController& grid, const GridColors& colors,
                const GdkEventExpose* event);

    void Background();
    void Cells();
    void Titles();
    void Indicator();

private:
    void SetSource(const Rgb& c);
    void FillRect(const GridRect& r, const Rgb& c);
    void DrawText(const std::string& s, const GridRect& r, GridAlignment alignment, const Rgb& color);
    void CellLines(const GridRect& r, const Rgb& color, bool vertical, bool horizontal);
    void IndicatorMark(const GridRect& r, GridIndicator indicator);

    GtkWidget* area_;
    const GridController& grid_;
    const GridLayout& layout_;
    CairoContext cr_;
    Rgb window_, fixed_, text_, fixedText_, selected_, selectedText_, line_, fixedLine_;
    int width_, height_;
    // The number of row positions to paint from top_ down. With 10 rows, top_ at 7 and 6 positions
    // at least partly visible, it is min(6, max(1, 3)) = 3.
    int rows_, top_, slots_;
};

GridPainter::GridPainter(GtkWidget* area, const GridController& grid, const GridColors& colors,
                         const GdkEventExpose* event)
    : area_(area), grid_(grid), layout_(grid.Layout()), cr_(gdk_cairo_create(gtk_widget_get_window(area)))
{
    GtkStyle* style = gtk_widget_get_style(area);
    // A stored colour wins over the theme's; only the window and fixed backgrounds can be stored,
    // the other colours do not depend on them.
    window_ = colors.window ? FromTColor(*colors.window) : FromGdk(style->base[GTK_STATE_NORMAL]);
    fixed_ = colors.fixed ? FromTColor(*colors.fixed) : FromGdk(style->bg[GTK_STATE_NORMAL]);
    text_ = FromGdk(style->text[GTK_STATE_NORMAL]);
    fixedText_ = FromGdk(style->fg[GTK_STATE_NORMAL]);
    selected_ = FromGdk(style->base[GTK_STATE_SELECTED]);
    selectedText_ = FromGdk(style->text[GTK_STATE_SELECTED]);
    line_ = Rgb{0.75, 0.75, 0.75};
    fixedLine_ = FromGdk(style->dark[GTK_STATE_NORMAL]);

    width_ = layout_.ClientWidth();
    height_ = layout_.ClientHeight();
    rows_ = grid.RowsShown();
    top_ = grid.TopRow();
    // An empty table still shows one (empty) row under the titles.
    slots_ = std::min(layout_.PartlyVisibleRows(), std::max(1, rows_ - top_));

    // With the clip set to the exposed region, the steps can draw everything without checking what
    // needs repainting.
    gdk_cairo_region(cr_.get(), event->region);
    cairo_clip(cr_.get());
    cairo_set_line_width(cr_.get(), 1.0);
}

void GridPainter::SetSource(const Rgb& c)
{
    cairo_set_source_rgb(cr_.get(), c.r, c.g, c.b);
}

void GridPainter::FillRect(const GridRect& r, const Rgb& c)
{
    SetSource(c);
    cairo_rectangle(cr_.get(), r.x, r.y, r.width, r.height);
    cairo_fill(cr_.get());
}

void GridPainter::DrawText(const std::string& s, const GridRect& r, GridAlignment alignment, const Rgb& color)
{
    if (s.empty())
        return;
    cairo_t* cr = cr_.get();
    const TextLayout text = NewTextLayout(area_, s);
    // Keeps a text with line breaks on one line instead of letting it grow downwards.
    pango_layout_set_single_paragraph_mode(text.get(), TRUE);
    const TextSize size = PixelSizeOf(text.get());
    // The extra 1 is the grid line's pixel. For a cell at x 100, 80 wide, a right-aligned text of
    // 30 starts at 146 and ends before 176, which leaves three blank pixels before the line at
    // 179. Other alignments start at the left padding.
    const int x = alignment == GridAlignment::Right ? r.x + r.width - 1 - kCellPadding - size.width
                                                    : r.x + kCellPadding;
    const int y = r.y + (r.height - 1 - size.height) / 2;
    // A Cairo clip can only shrink, so without the save and restore each cell's clip would cut off
    // the cells drawn after it.
    cairo_save(cr);
    // Leaves the last pixel column and row to the grid lines; the lower bound of 0 keeps a very
    // small cell from giving a negative size.
    cairo_rectangle(cr, r.x, r.y, std::max(0, r.width - 1), std::max(0, r.height - 1));
    cairo_clip(cr);
    SetSource(color);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, text.get());
    cairo_restore(cr);
}

void GridPainter::CellLines(const GridRect& r, const Rgb& color, bool vertical, bool horizontal)
{
    cairo_t* cr = cr_.get();
    SetSource(color);
    if (vertical) {
        // Half a pixel back puts the line on a pixel's centre: for x 100 and width 80 it runs at
        // 179.5 and fills exactly the cell's last pixel column, without blurring.
        cairo_move_to(cr, r.x + r.width - 0.5, r.y);
        cairo_line_to(cr, r.x + r.width - 0.5, r.y + r.height);
    }
    if (horizontal) {
        cairo_move_to(cr, r.x, r.y + r.height - 0.5);
        cairo_line_to(cr, r.x + r.width, r.y + r.height - 0.5);
    }
    cairo_stroke(cr);
}

void GridPainter::Background()
{
    FillRect({0, 0, width_, height_}, window_);
}

// The data cells, clipped right of the indicator column and below the titles.
void GridPainter::Cells()
{
    cairo_t* cr = cr_.get();
    const GridOptions& options = grid_.Options();
    const int current = grid_.CurrentRow();
    // Without focus the current cell is highlighted only if dgAlwaysShowSelection is set, and an
    // empty table has no highlight at all.
    const bool showSelection =
        rows_ > 0 && (grid_.HasFocus() || options.Has(GridOption::dgAlwaysShowSelection));
    cairo_save(cr);
    cairo_rectangle(cr, layout_.FixedWidth(), layout_.TitleHeight(), width_ - layout_.FixedWidth(),
                    height_ - layout_.TitleHeight());
    cairo_clip(cr);
    for (int column = 0; column < layout_.ColumnCount(); ++column) {
        const int left = layout_.ColumnLeft(column);
        // Skips columns wholly out of view, before any cell text is fetched. With a fixed width of
        // 12, a column from -30 to 10 is skipped, while one ending at 20 is drawn and clipped.
        if (left >= width_ || left + layout_.ColumnWidth(column) <= layout_.FixedWidth())
            continue;
        const GridAlignment alignment = grid_.ColumnAlignment(column);
        for (int slot = 0; slot < slots_; ++slot) {
            const int row = top_ + slot;
            const GridRect r = layout_.CellRect(column, slot);
            const bool isCurrent = showSelection && row == current && column == grid_.CurrentColumn();
            if (isCurrent)
                FillRect({r.x, r.y, r.width - 1, r.height - 1}, selected_);
            // The single slot of an empty table has no row behind it, so no text is asked for; its
            // lines are still drawn.
            if (row < rows_)
                DrawText(grid_.CellText(row, column), r, alignment, isCurrent ? selectedText_ : text_);
            CellLines(r, line_, options.Has(GridOption::dgColLines), options.Has(GridOption::dgRowLines));
        }
    }
    cairo_restore(cr);
}

// The column titles, clipped right of the indicator column.
void GridPainter::Titles()
{
    if (layout_.TitleHeight() <= 0)
        return;
    cairo_t* cr = cr_.get();
    cairo_save(cr);
    cairo_rectangle(cr, layout_.FixedWidth(), 0, width_ - layout_.FixedWidth(), layout_.TitleHeight());
    cairo_clip(cr);
    for (int column = 0; column < layout_.ColumnCount(); ++column) {
        const GridRect r = layout_.TitleRect(column);
        if (r.x >= width_ || r.x + r.width <= layout_.FixedWidth())
            continue;
        FillRect(r, fixed_);
        // The layout's column index is used directly on the controller's columns, so both must
        // list the same columns in the same order.
        DrawText(grid_.Columns()[column].title, r, GridAlignment::Left, fixedText_);
        // Titles have both lines whatever dgColLines and dgRowLines say.
        CellLines(r, fixedLine_, true, true);
    }
    cairo_restore(cr);
}

// The indicator column: its corner under the titles and one cell per row
// slot, the current row's marked with the dataset's state.
void GridPainter::Indicator()
{
    if (layout_.FixedWidth() <= 0)
        return;
    if (layout_.TitleHeight() > 0) {
        const GridRect corner{0, 0, layout_.FixedWidth(), layout_.TitleHeight()};
        FillRect(corner, fixed_);
        CellLines(corner, fixedLine_, true, true);
    }
    for (int slot = 0; slot < slots_; ++slot) {
        const GridRect r = layout_.IndicatorRect(slot);
        FillRect(r, fixed_);
        CellLines(r, fixedLine_, true, true);
        // Unlike CellText, this is also asked for the empty row of an empty table.
        IndicatorMark(r, grid_.IndicatorOf(top_ + slot));
    }
}

// Browse: a triangle pointing at the row; Edit (black) and Insert (green):
// an I-beam.
void GridPainter::IndicatorMark(const GridRect& r, GridIndicator indicator)
{
    cairo_t* cr = cr_.get();
    const double cx = r.x + (r.width - 1) / 2.0;
    const double cy = r.y + (r.height - 1) / 2.0;
    if (indicator == GridIndicator::Browse) {
        // The triangle follows the smaller side of the cell but is at least 3 high: a cell 12 wide
        // and 18 high gives min(8, 12) = 8.
        const double h = std::max(3.0, std::min<double>(r.width - 4, r.height - 6));
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_move_to(cr, cx - h / 4, cy - h / 2);
        cairo_line_to(cr, cx + h / 4 + 1, cy);
        cairo_line_to(cr, cx - h / 4, cy + h / 2);
        cairo_close_path(cr);
        cairo_fill(cr);
    } else if (indicator == GridIndicator::Edit || indicator == GridIndicator::Insert) {
        if (indicator == GridIndicator::Edit)
            cairo_set_source_rgb(cr, 0, 0, 0);
        else
            cairo_set_source_rgb(cr, 0, 128 / 255.0, 0);
        const double half = std::max(3.0, (r.height - 6) / 2.0);
        // Puts the one-pixel stem on a pixel's centre: a cell 13 wide at x 0 has its middle at 6,
        // so the stem runs at 6.5.
        const double x = std::floor(cx) + 0.5;
        cairo_move_to(cr, x, cy - half);
        cairo_line_to(cr, x, cy + half);
        // The half-pixel shift inwards keeps the thickness of the crossbars within the stem's
        // ends.
        cairo_move_to(cr, x - 2, cy - half + 0.5);
        cairo_line_to(cr, x + 2, cy - half + 0.5);
        cairo_move_to(cr, x - 2, cy + half - 0.5);
        cairo_line_to(cr, x + 2, cy + half - 0.5);
        cairo_stroke(cr);
    }
}

}  // namespace

void PaintGrid(GtkWidget* area, const GridController& grid, const GridColors& colors,
               const GdkEventExpose* event)
{
    // The painter lives only for this call; its Cairo context is released on return and also when
    // a step throws.
    GridPainter painter(area, grid, colors, event);
    painter.Background();
    painter.Cells();
    painter.Titles();
    painter.Indicator();
}

}  // namespace pe
