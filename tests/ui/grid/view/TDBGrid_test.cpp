// The grid's GTK view in a real window under the virtual X server: what it
// paints, how keys, mouse and focus reach the controller, the cell editor
// widget, the scroll bars, the clipboard and the delete confirmation.
#include "ui/grid/view/TDBGrid.h"

#include "data/PlaylistQueryFixture.h"
#include "data/dataset/TDataSet.h"
#include "data/dataset/TField.h"
#include "support/TestSupport.h"
#include "ui/GridWindowTest.h"
#include "ui/widgets/EntryText.h"
#include "ui/widgets/ErrorSink.h"
#include "ui/widgets/MessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace pe {
namespace {

using test::Pump;

// Drives a grid in a GTK window with synthetic keys, clicks, wheel turns and focus changes, then
// compares the result in up to three places: the widgets, the controller's cursor and layout, and
// the rows stored in the database file. Each test calls Build with a row count before it sends
// input. Painting is checked by turning the drawing area into a pixbuf and counting or sampling
// colours inside rectangles taken from the layout. Error and message box hooks stand in for real
// dialogs, so a test can count the boxes, choose the answer and imitate the loss of focus a dialog
// causes.
struct Pixel {
    int r, g, b;
    bool operator==(const Pixel&) const = default;
};

class DBGridTest : public test::GridWindowTest {
protected:
    // Read-only access: the tests inspect cursor, layout and editor state here but change them
    // through input, the scroll bars or the dataset.
    const GridController& Grid() const { return grid->Controller(); }
    TDataSet& Query() { return *data->query; }
    // Each error is an error box ("box" in errors), which takes the keyboard
    // focus while it is open.
    void ErrorBoxTakesTheFocus()
    {
        // Deactivating and reactivating the window inside the handler imitates a box that opens
        // and closes before the failed action returns, so the focus is disturbed while the grid is
        // still handling the key or click.
        SetErrorHandler([this](std::exception_ptr) {
            errors.push_back("box");
            window->SetActive(false);
            window->SetActive(true);
        });
    }

    // What the drawing area shows now.
    GdkPixbuf* Snapshot()
    {
        // The redraw is only queued here; Pump lets it happen before the picture is taken. The
        // pixmap is released below, while the returned pixbuf belongs to the caller, who must
        // unref it.
        gtk_widget_queue_draw(grid->DrawingArea());
        Pump();
        GdkPixmap* pixmap = gtk_widget_get_snapshot(grid->DrawingArea(), nullptr);
        EXPECT_NE(pixmap, nullptr);
        int w = 0, h = 0;
        gdk_drawable_get_size(GDK_DRAWABLE(pixmap), &w, &h);
        GdkPixbuf* pixbuf =
            gdk_pixbuf_get_from_drawable(nullptr, GDK_DRAWABLE(pixmap), nullptr, 0, 0, 0, 0, w, h);
        g_object_unref(pixmap);
        return pixbuf;
    }
    static Pixel At(GdkPixbuf* pixbuf, int x, int y)
    {
        // Rows are stepped by the rowstride because they may be padded beyond width times
        // channels. The first three bytes of a pixel are red, green and blue; an alpha byte, if
        // present, is ignored.
        const guchar* p = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) +
                          x * gdk_pixbuf_get_n_channels(pixbuf);
        return {p[0], p[1], p[2]};
    }
    // How many pixels of the rectangle have the colour.
    static int Count(GdkPixbuf* pixbuf, const GridRect& r, Pixel color)
    {
        // The right and bottom edges are exclusive, and each matching comparison adds 1. The
        // rectangle must lie inside the picture, since At does no bounds check.
        int n = 0;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                n += At(pixbuf, x, y) == color;
        return n;
    }
    // Reads the stored rows by SQL instead of through the dataset, so an edit that is still
    // pending does not show. Three fresh rows give "1,Title 1;2,Title 2;3,Title 3"; a NULL appears
    // as the word null.
    std::string FileRows()
    {
        std::string out;
        for (const auto& row : test::QuerySql(dbPath, "SELECT PLID, ATitel FROM PLIst ORDER BY PLID"))
            out +=
                test::Concat({out.empty() ? "" : ";", row[0].value_or("null"), ",", row[1].value_or("null")});
        return out;
    }
};

const Pixel kBlack{0, 0, 0};
const Pixel kGreen{0, 128, 0};

TEST_F(DBGridTest, FillsItsPlaceWithBothScrollBarsBesideTheDrawingArea)
{
    Build(25);
    GtkAllocation outer, area, vbar, hbar;
    gtk_widget_get_allocation(grid->Widget(), &outer);
    gtk_widget_get_allocation(grid->DrawingArea(), &area);
    gtk_widget_get_allocation(grid->VerticalScrollBar(), &vbar);
    gtk_widget_get_allocation(grid->HorizontalScrollBar(), &hbar);
    EXPECT_EQ(outer.width, 640);
    EXPECT_EQ(outer.height, 104);
    // The two sums show that area and bars share the space without gap or overlap; the layout must
    // then work with the area's size, not the outer one.
    EXPECT_EQ(area.width + vbar.width, 640);
    EXPECT_EQ(area.height + hbar.height, 104);
    EXPECT_EQ(Grid().Layout().ClientWidth(), area.width);
    EXPECT_EQ(Grid().Layout().ClientHeight(), area.height);

    GtkAdjustment* v = gtk_range_get_adjustment(GTK_RANGE(grid->VerticalScrollBar()));
    const int page = Grid().Layout().FullyVisibleRows();
    EXPECT_EQ(gtk_adjustment_get_page_size(v), page);
    // An adjustment's highest value is its upper bound minus the page size, so the extra page
    // leaves 24 as the last position: values 0 to 24 for 25 rows.
    EXPECT_EQ(gtk_adjustment_get_upper(v), 25 - 1 + page) << "one position per row of the table";
    GtkAdjustment* h = gtk_range_get_adjustment(GTK_RANGE(grid->HorizontalScrollBar()));
    EXPECT_EQ(gtk_adjustment_get_upper(h), Grid().Layout().DataWidth());
}

TEST_F(DBGridTest, IndicatorShowsTheStateAndTheCurrentCellIsHighlighted)
{
    Build(3);
    const GridRect indicator = Grid().Layout().IndicatorRect(0);
    GdkPixbuf* browse = Snapshot();
    // A lower limit is used instead of an exact count, so the check depends on the mark's colour
    // and not on its precise shape.
    EXPECT_GT(Count(browse, indicator, kBlack), 8) << "black triangle";
    EXPECT_EQ(Count(browse, Grid().Layout().IndicatorRect(1), kBlack), 0) << "other rows show nothing";
    GtkStyle* style = gtk_widget_get_style(grid->DrawingArea());
    const GdkColor& sel = style->base[GTK_STATE_SELECTED];
    // GdkColor channels have 16 bits and pixbuf channels 8, so the low byte is dropped: 65535
    // becomes 255.
    const Pixel selected{sel.red >> 8, sel.green >> 8, sel.blue >> 8};
    const GridRect cell = Grid().Layout().CellRect(0, 0);
    EXPECT_EQ(At(browse, cell.x + 2, cell.y + 2), selected);
    g_object_unref(browse);

    // Another control has the focus: the cell stays highlighted.
    gtk_widget_grab_focus(window->Other());
    Pump();
    GdkPixbuf* unfocused = Snapshot();
    EXPECT_EQ(At(unfocused, cell.x + 2, cell.y + 2), selected);
    g_object_unref(unfocused);

    data->source->Edit();
    GdkPixbuf* edit = Snapshot();
    EXPECT_GT(Count(edit, indicator, kBlack), 8) << "black I-beam";
    EXPECT_EQ(Count(edit, indicator, kGreen), 0);
    g_object_unref(edit);

    // The pending edit has to end first, so that the picture below shows the insert state alone.
    Query().Cancel();
    Query().Append();
    GdkPixbuf* insert = Snapshot();
    // IndicatorRect counts rows from the top of the view, while CurrentRow counts from the start
    // of the table, so the top row is subtracted. With top row 0 and current row 3 this gives 3.
    const GridRect newRow = Grid().Layout().IndicatorRect(Grid().CurrentRow() - Grid().TopRow());
    EXPECT_GT(Count(insert, newRow, kGreen), 8) << "green I-beam";
    EXPECT_EQ(Count(insert, newRow, kBlack), 0);
    g_object_unref(insert);
}

TEST_F(DBGridTest, EmptyTableShowsOneEmptyRowWithoutIndicator)
{
    Build(0);
    GdkPixbuf* shot = Snapshot();
    EXPECT_EQ(Count(shot, Grid().Layout().IndicatorRect(0), kBlack), 0);
    const GridRect cell = Grid().Layout().CellRect(0, 0);
    const GdkColor& base = gtk_widget_get_style(grid->DrawingArea())->base[GTK_STATE_NORMAL];
    const Pixel background{base.red >> 8, base.green >> 8, base.blue >> 8};
    // The last pixel column and row are left out because the grid lines are there. An exact count
    // means that each remaining pixel has the normal background, so the empty cell has no
    // selection colour either.
    EXPECT_EQ(Count(shot, {cell.x, cell.y, cell.width - 1, cell.height - 1}, background),
              (cell.width - 1) * (cell.height - 1))
        << "no text in the empty row";
    // The row's bottom grid line is drawn.
    EXPECT_NE(At(shot, cell.x + 5, cell.y + cell.height - 1), background);
    g_object_unref(shot);
}

TEST_F(DBGridTest, KeysReachTheGridAndTabStaysInIt)
{
    Build(3);
    Key(GDK_Down);
    EXPECT_EQ(Grid().CurrentRow(), 1);
    Key(GDK_Tab);
    EXPECT_EQ(Grid().CurrentColumn(), 1);
    EXPECT_TRUE(gtk_widget_has_focus(grid->DrawingArea())) << "Tab moved between cells, not out of the grid";
    // X reports Shift+Tab as its own key value, ISO_Left_Tab, and not as Tab with a modifier.
    Key(GDK_ISO_Left_Tab, GDK_SHIFT_MASK);
    EXPECT_EQ(Grid().CurrentColumn(), 0);
    // From row 1, column 0 there is no cell to the left, so the cursor wraps to the last column of
    // the row above: row 0, column 10 of columns 0 to 10.
    Key(GDK_ISO_Left_Tab, GDK_SHIFT_MASK);
    EXPECT_EQ(Grid().CurrentRow(), 0);
    EXPECT_EQ(Grid().CurrentColumn(), 10);
}

// The keypad's keys are the same keys as the main block's: each row of the
// table is a key, then where the cursor stands (row, column).
TEST_F(DBGridTest, KeypadKeysMoveLikeTheMainKeys)
{
    struct KeyStep {
        guint keyval;
        GdkModifierType state;
        int row;
        int column;
    };
    const GdkModifierType none = static_cast<GdkModifierType>(0);
    // The steps run as one sequence, each starting where the previous one ended, so their order
    // matters. For example, Left expects column 0 because Right has just moved to column 1.
    const KeyStep steps[] = {
        {GDK_KP_Down, none, 1, 0},
        {GDK_KP_Right, none, 1, 1},
        {GDK_KP_Left, none, 1, 0},
        {GDK_KP_Up, none, 0, 0},
        {GDK_KP_End, none, 0, 10},
        {GDK_KP_Home, none, 0, 0},
        {GDK_KP_End, GDK_CONTROL_MASK, 4, 0},
        {GDK_KP_Home, GDK_CONTROL_MASK, 0, 0},
        {GDK_KP_Tab, none, 0, 1},
    };
    Build(5);
    for (const KeyStep& step : steps) {
        Key(step.keyval, step.state);
        EXPECT_EQ(Grid().CurrentRow(), step.row) << gdk_keyval_name(step.keyval);
        EXPECT_EQ(Grid().CurrentColumn(), step.column) << gdk_keyval_name(step.keyval);
    }
}

TEST_F(DBGridTest, CellEditorIsAnEntryOverTheCurrentCell)
{
    Build(3);
    // Return opens the editor with the cell's text and leaves it unselected with the caret at the
    // end, which is why typing 2 below gives "12" and not "2".
    Key(GDK_Return);
    GtkWidget* editor = grid->EditorWidget();
    ASSERT_TRUE(gtk_widget_get_visible(editor));
    EXPECT_TRUE(gtk_widget_has_focus(editor));
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(editor)), "1");
    GtkAllocation editorAt, areaAt;
    gtk_widget_get_allocation(editor, &editorAt);
    gtk_widget_get_allocation(grid->DrawingArea(), &areaAt);
    const GridRect cell = Grid().Layout().CellRect(0, 0);
    // Both allocations are measured from the same origin, so the difference is the editor's place
    // in the drawing area's own coordinates, which the layout uses.
    EXPECT_EQ(editorAt.x - areaAt.x, cell.x);
    EXPECT_EQ(editorAt.y - areaAt.y, cell.y);

    window->Type("2x");
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(editor)), "12") << "letters refused in PLID";
    EXPECT_EQ(Query().State(), TDataSetState::dsEdit);
    Key(GDK_Escape);
    EXPECT_FALSE(gtk_widget_get_visible(editor));
    EXPECT_TRUE(gtk_widget_has_focus(grid->DrawingArea())) << "the focus comes back to the grid";
    EXPECT_TRUE(errors.empty());
}

TEST_F(DBGridTest, CellEditorStaysInsideTheDataAreaWhenScrolledSideways)
{
    Build(3);
    Key(GDK_Right);
    Key(GDK_F2);
    ASSERT_TRUE(gtk_widget_get_visible(grid->EditorWidget()));
    // Setting the adjustment is equivalent to dragging the bar. At 60 pixels the second column is
    // still wholly to the right of the indicator column, so the editor simply follows the column.
    gtk_adjustment_set_value(gtk_range_get_adjustment(GTK_RANGE(grid->HorizontalScrollBar())), 60);
    Pump();
    GtkAllocation editorAt, areaAt;
    gtk_widget_get_allocation(grid->EditorWidget(), &editorAt);
    gtk_widget_get_allocation(grid->DrawingArea(), &areaAt);
    const GridLayout& layout = Grid().Layout();
    ASSERT_EQ(layout.LeftOffset(), 60);
    EXPECT_EQ(editorAt.x - areaAt.x, layout.ColumnLeft(1));
    // Scrolling past the first column plus 30 pixels hides the first 30 pixels of the edited
    // column. The editor must then start at the fixed width and lose those 30 pixels, plus one for
    // the cell's edge: a 120 pixel column leaves 89.
    gtk_adjustment_set_value(gtk_range_get_adjustment(GTK_RANGE(grid->HorizontalScrollBar())),
                             layout.ColumnWidth(0) + 30);
    Pump();
    gtk_widget_get_allocation(grid->EditorWidget(), &editorAt);
    EXPECT_EQ(editorAt.x - areaAt.x, layout.FixedWidth()) << "cut at the indicator column";
    EXPECT_EQ(editorAt.width, layout.ColumnWidth(1) - 30 - 1);
    EXPECT_TRUE(gtk_widget_has_focus(grid->EditorWidget()));
}

TEST_F(DBGridTest, MemoEditorDropsTypingButTakesBackspace)
{
    Build(3);
    Key(GDK_Right);
    window->Type("x");
    EXPECT_FALSE(gtk_widget_get_visible(grid->EditorWidget())) << "typing in a memo column opens nothing";
    Key(GDK_F2);
    GtkWidget* editor = grid->EditorWidget();
    ASSERT_TRUE(gtk_widget_get_visible(editor));
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(editor)), "(MEMO)");
    window->Type("x");
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(editor)), "(MEMO)");
    // Refused typing must not put the row into edit state, or merely moving on would post a row
    // that nobody changed.
    EXPECT_EQ(Query().State(), TDataSetState::dsBrowse);
    Key(GDK_BackSpace);
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(editor)), "(MEMO");
    Key(GDK_Down);
    EXPECT_FALSE(gtk_widget_get_visible(editor)) << "the editor closes when the cursor moves";
    // The editor works on the placeholder itself, so deleting one character makes "(MEMO" the new
    // value, and moving down posts it over the old title.
    EXPECT_EQ(test::QuerySql(dbPath, "SELECT ATitel FROM PLIst WHERE PLID = 1")[0][0].value_or(""), "(MEMO");
}

// The cell editor left open for another control takes the keys again when
// the keyboard comes back by Tab or Shift+Tab, on the top row and on the
// bottom row shown. The window alone would pick the drawing area or the
// editor by their places on the screen, and the keys would then miss the
// editor drawn open.
TEST_F(DBGridTest, KeyboardComingBackGoesIntoTheOpenEditor)
{
    Build(3);
    GtkWidget* editor = grid->EditorWidget();
    struct Case {
        guint key;
        GdkModifierType state;
        int row;
        int column;
    };
    // The four cells all differ, so no case starts from a cell that an earlier case has cleared to
    // NULL.
    const Case cases[] = {
        {GDK_Tab, static_cast<GdkModifierType>(0), 2, 2},
        {GDK_Tab, static_cast<GdkModifierType>(0), 0, 2},
        {GDK_ISO_Left_Tab, GDK_SHIFT_MASK, 0, 1},
        {GDK_ISO_Left_Tab, GDK_SHIFT_MASK, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row) + ", column " + std::to_string(c.column) +
                     (c.state ? ", Shift+Tab" : ", Tab"));
        // Both keys together bring the cursor to row 0, column 0, which makes the Down and Right
        // counts below absolute positions.
        Key(GDK_Home, GDK_CONTROL_MASK);
        Key(GDK_Home);
        for (int i = 0; i < c.row; ++i)
            Key(GDK_Down);
        for (int i = 0; i < c.column; ++i)
            Key(GDK_Right);
        Key(GDK_F2);
        Key(GDK_BackSpace);
        ASSERT_TRUE(gtk_widget_get_visible(editor));
        EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(editor)), "(MEMO");
        gtk_widget_grab_focus(window->Other());
        Pump();
        Key(c.key, c.state);
        EXPECT_TRUE(gtk_widget_has_focus(editor));
        Key(GDK_Delete);  // the text was selected as the keyboard came in
        Key(GDK_BackSpace);
        EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(editor)), "");
        // Up has to store the change even in the cases on row 0, where there is no row above to
        // move to.
        Key(GDK_Up);
        const std::string column = c.column == 1 ? "ATitel" : "APfad";
        // The query returns an optional that is empty for NULL, so an empty string in the database
        // would fail here. Rows count from 0 and PLID from 1: row 2 is PLID 3.
        EXPECT_FALSE(test::QuerySql(
            dbPath, "SELECT " + column + " FROM PLIst WHERE PLID = " + std::to_string(c.row + 1))[0][0])
            << "the cleared text is stored as NULL";
        EXPECT_TRUE(gtk_widget_has_focus(grid->DrawingArea()));
    }
    EXPECT_TRUE(errors.empty());
}

// A click on a title, or the keyboard given to the drawing area by any other
// way, leaves the keys going into the open editor.
TEST_F(DBGridTest, KeysGoIntoTheOpenEditorWhereverTheGridHasTheKeyboard)
{
    Build(3);
    GtkWidget* editor = grid->EditorWidget();
    Key(GDK_Down);
    Key(GDK_Right);
    Key(GDK_F2);
    ASSERT_TRUE(gtk_widget_get_visible(editor));
    const GridRect title = Grid().Layout().TitleRect(3);
    window->Click(grid->DrawingArea(), title.x + 5, title.y + 5);
    EXPECT_TRUE(gtk_widget_has_focus(editor)) << "after a click on a title";
    // End drops any selection first, so Backspace removes one character and not the whole text.
    Key(GDK_End);
    Key(GDK_BackSpace);
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(editor)), "(MEMO");

    gtk_widget_grab_focus(grid->DrawingArea());
    Pump();
    // There is no End this time: losing just one character shows that the key reached the editor
    // with nothing selected and the caret still at the end.
    Key(GDK_BackSpace);
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(editor)), "(MEM");
    EXPECT_TRUE(gtk_widget_has_focus(editor));
    Key(GDK_Up);
    EXPECT_EQ(test::QuerySql(dbPath, "SELECT ATitel FROM PLIst WHERE PLID = 2")[0][0].value_or(""), "(MEM");
    EXPECT_TRUE(errors.empty());
}

TEST_F(DBGridTest, MouseClickMovesWheelScrollsAndTheEditorOpensOnRelease)
{
    Build(5);
    const GridRect row2 = Grid().Layout().CellRect(2, 2);
    // The first click only moves the cursor to the cell; the same click repeated finds it current
    // and opens the editor.
    window->Click(grid->DrawingArea(), row2.x + 5, row2.y + 5);
    EXPECT_EQ(Grid().CurrentRow(), 2);
    EXPECT_EQ(Grid().CurrentColumn(), 2);
    window->Click(grid->DrawingArea(), row2.x + 5, row2.y + 5);
    EXPECT_TRUE(gtk_widget_get_visible(grid->EditorWidget()))
        << "a click on the current cell opens the editor";
    // ... with its whole text selected; F2 then drops the selection and puts
    // the caret at the end.
    GtkEditable* editable = GTK_EDITABLE(grid->EditorWidget());
    int start = -1, end = -1;
    EXPECT_TRUE(gtk_editable_get_selection_bounds(editable, &start, &end));
    // The two bounds are put in order before comparing, so the check does not depend on the
    // direction of the selection.
    EXPECT_EQ(std::min(start, end), 0);
    EXPECT_EQ(std::max(start, end), 6) << "(MEMO) selected whole";
    Key(GDK_F2);
    EXPECT_FALSE(gtk_editable_get_selection_bounds(editable, nullptr, nullptr));
    EXPECT_EQ(gtk_editable_get_position(editable), 6);

    GdkEvent* scroll = gdk_event_new(GDK_SCROLL);
    // The event owns a reference to its window, and gdk_event_free releases it, so one is taken
    // here; without it the drawing area's window would lose a reference it still needs.
    scroll->scroll.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(grid->DrawingArea())));
    scroll->scroll.direction = GDK_SCROLL_DOWN;
    scroll->scroll.device = gdk_device_get_core_pointer();
    // Three turns from row 2 would reach row 5, one past the last row. Down on the last row starts
    // a new record, so the wheel must stop at row 4 instead of acting like that key.
    gtk_main_do_event(scroll);
    gtk_main_do_event(scroll);
    gtk_main_do_event(scroll);
    gdk_event_free(scroll);
    Pump();
    EXPECT_EQ(Grid().CurrentRow(), 4) << "the wheel stops at the last row";
    EXPECT_EQ(Query().State(), TDataSetState::dsBrowse) << "without appending";
    EXPECT_FALSE(gtk_widget_get_visible(grid->EditorWidget()));

    // The bar's value is a row number, so 1 takes the cursor itself to the second row and does not
    // just shift the view.
    gtk_adjustment_set_value(gtk_range_get_adjustment(GTK_RANGE(grid->VerticalScrollBar())), 1);
    Pump();
    EXPECT_EQ(Grid().CurrentRow(), 1) << "the scroll bar moves the cursor";
}

TEST_F(DBGridTest, LeavingTheGridOrTheWindowCancelsAnUntouchedNewRow)
{
    Build(3);
    Key(GDK_End, GDK_CONTROL_MASK);
    // Down on the last row appends an empty row, which counts as untouched until something is
    // typed into it.
    Key(GDK_Down);
    ASSERT_EQ(Query().State(), TDataSetState::dsInsert);
    gtk_widget_grab_focus(window->Other());
    Pump();
    EXPECT_EQ(Query().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Grid().CurrentRow(), 2);

    gtk_widget_grab_focus(grid->DrawingArea());
    Key(GDK_Down);
    ASSERT_EQ(Query().State(), TDataSetState::dsInsert);
    // The focus stays on the same widget inside the window here; the window's own loss of activity
    // must cancel the row as well.
    window->SetActive(false);
    EXPECT_EQ(Query().State(), TDataSetState::dsBrowse);

    window->SetActive(true);
    gtk_widget_grab_focus(grid->DrawingArea());
    Key(GDK_Down);
    window->Type("7");  // touched: stays
    gtk_widget_grab_focus(window->Other());
    Pump();
    EXPECT_EQ(Query().State(), TDataSetState::dsInsert);
}

TEST_F(DBGridTest, CtrlCPutsTheCellTextOnTheClipboard)
{
    Build(3);
    Key(GDK_Down);
    Key(GDK_c, GDK_CONTROL_MASK);
    // This call runs the main loop until the text arrives and returns a newly allocated string,
    // which the caller frees.
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "2");
    g_free(text);
}

TEST_F(DBGridTest, CtrlDeleteAsksTheQuestionAndDeletesOnOk)
{
    Build(3);
    std::vector<MessageBoxRequest> asked;
    ModalResult answer = ModalResult::Cancel;
    // The answer is captured by reference, so assigning it later changes what the next question
    // returns.
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        asked.push_back(request);
        return answer;
    });
    Key(GDK_Down);
    Key(GDK_Delete, GDK_CONTROL_MASK);
    ASSERT_EQ(asked.size(), 1u);
    // This reference points into the vector, so it must be read before the next question is added,
    // which may move the elements.
    const MessageBoxRequest& box = asked[0];
    EXPECT_EQ(box.kind, MessageKind::Question);
    EXPECT_EQ(box.title, "Confirmation");
    EXPECT_EQ(box.text, "Delete record?");
    ASSERT_EQ(box.buttons.size(), 2u);
    EXPECT_EQ(box.buttons[0].label, "gtk-ok");
    EXPECT_EQ(box.buttons[0].result, ModalResult::OK);
    EXPECT_EQ(box.buttons[1].label, "gtk-cancel");
    EXPECT_EQ(box.buttons[1].result, ModalResult::Cancel);
    EXPECT_EQ(box.defaultButton, 0);
    EXPECT_EQ(box.transientFor, window->Window());
    EXPECT_EQ(FileRows(), "1,Title 1;2,Title 2;3,Title 3");

    answer = ModalResult::None;  // closed by the window manager
    Key(GDK_Delete, GDK_CONTROL_MASK);
    EXPECT_EQ(FileRows(), "1,Title 1;2,Title 2;3,Title 3");

    answer = ModalResult::OK;
    Key(GDK_Delete, GDK_CONTROL_MASK);
    EXPECT_EQ(FileRows(), "1,Title 1;3,Title 3");
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_TRUE(gtk_widget_has_focus(grid->DrawingArea()));
}

TEST_F(DBGridTest, TheConfirmationTakingTheFocusKeepsTheNewRowForOkToCancel)
{
    Build(3);
    // Losing activity normally cancels an untouched new row. If that happened while the question
    // was open, the OK would hit the existing record that became current, PLID 2, and delete it.
    SetMessageBoxHook([&](const MessageBoxRequest&) {
        window->SetActive(false);  // the box takes the keyboard focus
        return ModalResult::OK;
    });
    Key(GDK_Down);
    Key(GDK_Insert);
    Key(GDK_Delete, GDK_CONTROL_MASK);
    window->SetActive(true);
    EXPECT_EQ(Query().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Grid().CurrentRow(), 1);
    EXPECT_EQ(data->Field("PLID").AsString(), "2");
    EXPECT_EQ(FileRows(), "1,Title 1;2,Title 2;3,Title 3") << "only the new row went away";
    EXPECT_TRUE(gtk_widget_has_focus(grid->DrawingArea()));
}

TEST_F(DBGridTest, AfterAFailedPostTheKeyboardIsBackWhereItWas)
{
    Build(3);
    ErrorBoxTakesTheFocus();
    // The cell editor open with "2" (taken) on the first row.
    window->Type("2");
    Key(GDK_Down);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(Grid().EditorOpen());
    EXPECT_TRUE(gtk_widget_has_focus(grid->EditorWidget()));
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(grid->EditorWidget())), "2");
    // End clears any selection, Backspace removes the refused 2, and 9 is a free number, so the
    // next Down can post and move on.
    Key(GDK_End);
    Key(GDK_BackSpace);
    window->Type("9");
    Key(GDK_Down);
    EXPECT_EQ(FileRows(), "2,Title 2;3,Title 3;9,Title 1");

    // The editor closed on the second row, PLID 3 (taken) pending: the grid
    // itself keeps the focus, and Down was not passed on to move it.
    Key(GDK_Return);
    Key(GDK_BackSpace);
    window->Type("3");
    Key(GDK_Return);
    Key(GDK_ISO_Left_Tab, GDK_SHIFT_MASK);
    Key(GDK_Down);
    // The count rises by just one for Shift+Tab and Down together: the pending duplicate is
    // reported once, not once per key.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_FALSE(Grid().EditorOpen());
    EXPECT_TRUE(gtk_widget_has_focus(grid->DrawingArea()));
    // Escape drops the pending duplicate, so the row shows its stored PLID 2 again for the next
    // part.
    Key(GDK_Escape);
    EXPECT_EQ(Query().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(FileRows(), "2,Title 2;3,Title 3;9,Title 1");

    // Shift+Tab closes the editor before its move fails: the editor comes
    // back with its text and the keyboard.
    Key(GDK_F2);
    Key(GDK_BackSpace);
    window->Type("3");
    Key(GDK_ISO_Left_Tab, GDK_SHIFT_MASK);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_TRUE(Grid().EditorOpen());
    EXPECT_TRUE(gtk_widget_has_focus(grid->EditorWidget()));
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(grid->EditorWidget())), "3");
    Key(GDK_BackSpace);
    window->Type("7");
    Key(GDK_Down);
    EXPECT_EQ(FileRows(), "3,Title 3;7,Title 2;9,Title 1");
}

// A click on another row gives the grid the keyboard before it moves; when
// the move's post fails, the keyboard goes back to the control that had it
// before the press (where Ctrl+Delete edits text and asks nothing), as after
// a failed wheel turn, which never takes the focus.
TEST_F(DBGridTest, AfterAFailedClickTheKeyboardIsBackInTheControlThatHadIt)
{
    Build(3);
    ErrorBoxTakesTheFocus();
    // PLID 1 changed to 2 (taken), then the other control takes the keyboard.
    window->Type("2");
    // Return closes the editor but leaves the change pending in the row. As the row is touched,
    // moving the focus away does not cancel it.
    Key(GDK_Return);
    gtk_widget_grab_focus(window->Other());
    Pump();
    ASSERT_EQ(Query().State(), TDataSetState::dsEdit);

    const GridRect row2 = Grid().Layout().CellRect(2, 1);
    window->Click(grid->DrawingArea(), row2.x + 5, row2.y + 5);
    ASSERT_EQ(errors.size(), 1u);
    // The failed post leaves the cursor on the first row with the edit still pending, so the
    // second click below fails in the same way.
    EXPECT_EQ(Grid().CurrentRow(), 0);
    EXPECT_EQ(Query().State(), TDataSetState::dsEdit);
    EXPECT_TRUE(gtk_widget_has_focus(window->Other())) << "the keyboard is back where it was";
    EXPECT_FALSE(gtk_widget_has_focus(grid->DrawingArea()));

    // The same click with the grid's own keyboard: it stays in the grid.
    gtk_widget_grab_focus(grid->DrawingArea());
    Pump();
    window->Click(grid->DrawingArea(), row2.x + 5, row2.y + 5);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_TRUE(gtk_widget_has_focus(grid->DrawingArea()));
    EXPECT_EQ(FileRows(), "1,Title 1;2,Title 2;3,Title 3");
}

TEST_F(DBGridTest, CellEditorRefusesAPasteItCannotHold)
{
    Build(3);
    std::vector<MessageBoxRequest> shown;
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        shown.push_back(request);
        return ModalResult::OK;
    });
    Key(GDK_Right);
    Key(GDK_F2);  // "(MEMO)", the caret after it
    GtkWidget* editor = grid->EditorWidget();
    auto paste = [&](std::size_t length) {
        const std::string text(length, 'a');
        gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.data(),
                               static_cast<gint>(text.size()));
        const std::size_t before = shown.size();
        const std::string was = gtk_entry_get_text(GTK_ENTRY(editor));
        Key(GDK_v, GDK_CONTROL_MASK);
        // The paste may arrive later through the main loop, so this waits until a message is shown
        // or the text changes. It gives up after 200 rounds of 10 ms, about two seconds, and the
        // checks that follow then fail.
        for (int i = 0; i < 200 && shown.size() == before && was == gtk_entry_get_text(GTK_ENTRY(editor));
             ++i) {
            Pump();
            g_usleep(10000);
        }
    };
    // The six bytes of "(MEMO)" plus this text are one byte over the limit. The paste is refused
    // whole, not cut to fit.
    paste(kEntryMaxTextBytes - 5);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, kTextTooLongMessage);
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(editor)), "(MEMO)");
    EXPECT_EQ(Query().State(), TDataSetState::dsBrowse) << "the row is not touched";
    EXPECT_TRUE(gtk_widget_has_focus(editor));

    // One byte less fills the entry exactly to its limit, which is still accepted.
    paste(kEntryMaxTextBytes - 6);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(std::strlen(gtk_entry_get_text(GTK_ENTRY(editor))), kEntryMaxTextBytes);
    Key(GDK_Down);
    const auto stored = test::QuerySql(dbPath, "SELECT length(ATitel) FROM PLIst WHERE PLID = 1");
    // SQL length counts characters, but the text is plain ASCII, so the number equals the byte
    // count.
    EXPECT_EQ(stored.at(0).at(0).value_or(""), std::to_string(kEntryMaxTextBytes));
}

TEST_F(DBGridTest, AnErrorInAHandlerGoesToTheReportAndKeepsTheRow)
{
    Build(3);
    Key(GDK_Return);
    Key(GDK_BackSpace);
    window->Type("2");  // PLID 2 exists already
    Key(GDK_Down);
    ASSERT_EQ(errors.size(), 1u);
    // The failed post keeps the row in edit state with the refused value in the field, so the user
    // can correct it; the file still has the old rows.
    EXPECT_EQ(Query().State(), TDataSetState::dsEdit);
    EXPECT_EQ(Grid().CurrentRow(), 0);
    EXPECT_EQ(data->Field("PLID").AsString(), "2");
    EXPECT_EQ(FileRows(), "1,Title 1;2,Title 2;3,Title 3");
}

}  // namespace
}  // namespace pe
