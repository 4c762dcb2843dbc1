// Drawing the grid: the data cells, the titles and the indicator column, as
// its controller reports them, onto the drawing area of one expose. Reads
// only rows already in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkEventExpose GdkEventExpose;
typedef struct _PangoLayout PangoLayout;

namespace pe {

class GridController;

// A text laid out in a widget's font; released on every path.
struct TextLayoutRelease {
    void operator()(PangoLayout* layout) const noexcept;
};
using TextLayout = std::unique_ptr<PangoLayout, TextLayoutRelease>;

struct TextSize {
    int width = 0;
    int height = 0;
};

TextLayout NewTextLayout(GtkWidget* widget, const std::string& text);
TextSize PixelSizeOf(PangoLayout* layout);
// The pixel size of a text in a widget's font.
TextSize MeasureText(GtkWidget* widget, const std::string& text);

// The colours a grid has stored (0x00BBGGRR); none: the theme's.
struct GridColors {
    std::optional<std::uint32_t> window;  // Color
    std::optional<std::uint32_t> fixed;   // FixedColor
};

// Paints the part of the area the expose asks for. May throw (out of
// memory); the caller keeps it from reaching GTK.
void PaintGrid(GtkWidget* area, const GridController& grid, const GridColors& colors,
               const GdkEventExpose* event);

}  // namespace pe
