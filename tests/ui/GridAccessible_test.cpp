// The grid's accessible table in-process, under the virtual X server: nothing
// is made until it is asked for; then its shape, its cells (made on demand,
// following their rows), and the signals a screen reader hears as keys move
// the cursor, add, cancel, post and delete rows. (The AT-SPI side is the
// end-to-end test's.)
#include "ui/GridAccessible.h"

#include "GridWindowTest.h"
#include "data/PlaylistQueryFixture.h"
#include "support/TestSupport.h"
#include "ui/ErrorSink.h"
#include "ui/MessageBox.h"
#include "ui/TDBGrid.h"

#include <atk/atk.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pe {
namespace {

using test::Pump;

// The index mapping the AT-SPI bridge still serves, though ATK marks it
// deprecated.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
int RowAt(AtkObject* table, int index)
{
    return atk_table_get_row_at_index(ATK_TABLE(table), index);
}
int ColumnAt(AtkObject* table, int index)
{
    return atk_table_get_column_at_index(ATK_TABLE(table), index);
}
int IndexAt(AtkObject* table, int row, int column)
{
    return atk_table_get_index_at(ATK_TABLE(table), row, column);
}
G_GNUC_END_IGNORE_DEPRECATIONS

class GridAccessibleTest : public test::GridWindowTest {
protected:
    // Asks for the accessible, as an assistive technology does, and records
    // the table's signals from then on.
    AtkObject* Table()
    {
        AtkObject* table = gtk_widget_get_accessible(grid->DrawingArea());
        if (!connected) {
            connected = true;
            g_signal_connect(table, "row-inserted", G_CALLBACK(OnRowInserted), this);
            g_signal_connect(table, "row-deleted", G_CALLBACK(OnRowDeleted), this);
            g_signal_connect(table, "active-descendant-changed", G_CALLBACK(OnActive), this);
            g_signal_connect_swapped(table, "visible-data-changed", G_CALLBACK(OnScrolled), this);
        }
        return table;
    }
    static std::string NameAt(AtkObject* table, int row, int column)
    {
        AtkObject* cell = atk_table_ref_at(ATK_TABLE(table), row, column);
        if (!cell)
            return "<none>";
        std::string name = atk_object_get_name(cell);
        g_object_unref(cell);
        return name;
    }
    // "row,column" of the cell last announced as the active descendant.
    std::string LastActive() const { return active.empty() ? "" : active.back(); }

    static void OnRowInserted(AtkObject*, int row, int count, gpointer self)
    {
        static_cast<GridAccessibleTest*>(self)->rowSignals.push_back("+" + std::to_string(row) + "," +
                                                                     std::to_string(count));
    }
    static void OnRowDeleted(AtkObject*, int row, int count, gpointer self)
    {
        static_cast<GridAccessibleTest*>(self)->rowSignals.push_back("-" + std::to_string(row) + "," +
                                                                     std::to_string(count));
    }
    static void OnActive(AtkObject* table, gpointer cell, gpointer self)
    {
        const int index = atk_object_get_index_in_parent(ATK_OBJECT(cell));
        static_cast<GridAccessibleTest*>(self)->active.push_back(std::to_string(RowAt(table, index)) + "," +
                                                                 std::to_string(ColumnAt(table, index)) +
                                                                 " " + atk_object_get_name(ATK_OBJECT(cell)));
    }

    static void OnScrolled(gpointer self) { ++static_cast<GridAccessibleTest*>(self)->scrolled; }

    int scrolled = 0;  // visible-data-changed signals
    std::vector<std::string> rowSignals;
    std::vector<std::string> active;
    bool connected = false;
};

TEST_F(GridAccessibleTest, NothingIsMadeUntilAnAssistiveTechnologyAsks)
{
    Build(5);
    Key(GDK_Down);
    Key(GDK_Right);
    Key(GDK_Insert);
    Key(GDK_Escape);
    Pump();
    EXPECT_EQ(g_object_get_data(G_OBJECT(grid->DrawingArea()), "gtk-accessible-object"), nullptr);
    EXPECT_TRUE(errors.empty());
}

TEST_F(GridAccessibleTest, IsANamedTableOfTheShownRowsAndColumns)
{
    Build(5);
    AtkObject* table = Table();
    EXPECT_EQ(atk_object_get_role(table), ATK_ROLE_TABLE);
    EXPECT_STREQ(atk_object_get_name(table), "Playlist");
    ASSERT_EQ(atk_table_get_n_rows(ATK_TABLE(table)), 5);
    ASSERT_EQ(atk_table_get_n_columns(ATK_TABLE(table)), 11);
    EXPECT_EQ(atk_object_get_n_accessible_children(table), 55);
    const std::vector<std::string> names = test::PlaylistFieldNames();
    for (int c = 0; c < 11; ++c) {
        AtkObject* header = atk_table_get_column_header(ATK_TABLE(table), c);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(atk_object_get_name(header), names[c]);
        EXPECT_EQ(atk_object_get_role(header), ATK_ROLE_TABLE_COLUMN_HEADER);
    }
    // Row 2: PLID 3, a title, a path, NULL elsewhere.
    EXPECT_EQ(NameAt(table, 2, 0), "3");
    EXPECT_EQ(NameAt(table, 2, 1), "(MEMO)");
    EXPECT_EQ(NameAt(table, 2, 3), "(memo)");
    EXPECT_EQ(NameAt(table, 5, 0), "<none>");
    EXPECT_EQ(NameAt(table, 0, 11), "<none>");

    AtkObject* cell = atk_object_ref_accessible_child(table, 2 * 11 + 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(atk_object_get_role(cell), ATK_ROLE_TABLE_CELL);
    EXPECT_EQ(atk_object_get_parent(cell), table);
    EXPECT_EQ(atk_object_get_index_in_parent(cell), 23);
    EXPECT_EQ(RowAt(table, 23), 2);
    EXPECT_EQ(ColumnAt(table, 23), 1);
    EXPECT_EQ(IndexAt(table, 2, 1), 23);
    gchar* text = atk_text_get_text(ATK_TEXT(cell), 0, -1);
    EXPECT_STREQ(text, "(MEMO)");
    g_free(text);
    EXPECT_EQ(atk_text_get_character_count(ATK_TEXT(cell)), 6);
    // The same object while someone holds it.
    AtkObject* again = atk_table_ref_at(ATK_TABLE(table), 2, 1);
    EXPECT_EQ(again, cell);
    g_object_unref(again);
    g_object_unref(cell);
}

TEST_F(GridAccessibleTest, AnEmptyTableHasNoRows)
{
    Build(0);
    AtkObject* table = Table();
    EXPECT_EQ(atk_table_get_n_rows(ATK_TABLE(table)), 0);
    EXPECT_EQ(atk_table_get_n_columns(ATK_TABLE(table)), 11);
    EXPECT_EQ(atk_object_get_n_accessible_children(table), 0);
    Key(GDK_Insert);
    EXPECT_EQ(atk_table_get_n_rows(ATK_TABLE(table)), 1);
    EXPECT_EQ(rowSignals, std::vector<std::string>{"+0,1"});
    EXPECT_EQ(LastActive(), "0,0 ");
}

TEST_F(GridAccessibleTest, TheCurrentCellIsAnnouncedAndSelectedAsTheCursorMoves)
{
    Build(5);
    AtkObject* table = Table();
    Key(GDK_Down);
    EXPECT_EQ(LastActive(), "1,0 2");
    Key(GDK_Right);
    EXPECT_EQ(LastActive(), "1,1 (MEMO)");
    grid->Controller().MouseWheel(2);
    EXPECT_EQ(LastActive(), "3,1 (MEMO)");
    grid->Controller().VerticalScrollTo(0);
    EXPECT_EQ(LastActive(), "0,1 (MEMO)");
    // Every step of the wheel is a move of its own.
    EXPECT_EQ(active,
              (std::vector<std::string>{"1,0 2", "1,1 (MEMO)", "2,1 (MEMO)", "3,1 (MEMO)", "0,1 (MEMO)"}));
    EXPECT_TRUE(atk_table_is_selected(ATK_TABLE(table), 0, 1));
    AtkObject* cell = atk_table_ref_at(ATK_TABLE(table), 0, 1);
    AtkStateSet* states = atk_object_ref_state_set(cell);
    EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_SELECTED));
    EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_SHOWING));
    EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_FOCUSABLE));
    g_object_unref(states);
    g_object_unref(cell);
    // A column scrolled out of view is not showing.
    cell = atk_table_ref_at(ATK_TABLE(table), 0, 10);
    states = atk_object_ref_state_set(cell);
    EXPECT_FALSE(atk_state_set_contains_state(states, ATK_STATE_SHOWING));
    EXPECT_FALSE(atk_state_set_contains_state(states, ATK_STATE_SELECTED));
    g_object_unref(states);
    g_object_unref(cell);
    EXPECT_TRUE(rowSignals.empty());
    // Three rows fit: the wheel scrolled down to row 3 and the scroll bar
    // back to the top; End scrolls sideways.
    EXPECT_EQ(scrolled, 2);
    Key(GDK_End);
    EXPECT_EQ(LastActive(), "0,10 (memo)");
    EXPECT_EQ(scrolled, 3);
    cell = atk_table_ref_at(ATK_TABLE(table), 0, 10);
    states = atk_object_ref_state_set(cell);
    EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_SHOWING));
    g_object_unref(states);
    g_object_unref(cell);
}

// Each key, the row signals it gives and the rows shown afterwards.
TEST_F(GridAccessibleTest, RowsAddedCancelledPostedAndDeletedAreSignalled)
{
    Build(3);
    AtkObject* table = Table();
    SetMessageBoxHook([](const MessageBoxRequest&) { return ModalResult::OK; });
    AtkObject* third = atk_table_ref_at(ATK_TABLE(table), 2, 0);  // PLID 3, held across the changes
    struct Step {
        guint key;
        GdkModifierType state;
        std::vector<std::string> signals;
        int rows;
    };
    const GdkModifierType none = static_cast<GdkModifierType>(0);
    const std::vector<Step> steps{
        {GDK_Down, none, {}, 3},                      // row 1
        {GDK_Insert, none, {"+1,1"}, 4},              // a new row before it
        {GDK_Up, none, {"-1,1"}, 3},                  // untouched: cancelled
        {GDK_Insert, none, {"+1,1"}, 4},              //
        {GDK_7, none, {}, 4},                         // touched (PLID 7 typed)
        {GDK_Down, none, {}, 4},                      // posted: the row stays
        {GDK_End, GDK_CONTROL_MASK, {}, 4},           // the last row
        {GDK_Down, none, {"+4,1"}, 5},                // appended
        {GDK_Escape, none, {"-4,1"}, 4},              // cancelled
        {GDK_Home, GDK_CONTROL_MASK, {}, 4},          // the first row
        {GDK_Delete, GDK_CONTROL_MASK, {"-0,1"}, 3},  // deleted
    };
    for (const Step& step : steps) {
        rowSignals.clear();
        Key(step.key, step.state);
        EXPECT_EQ(rowSignals, step.signals) << "key " << gdk_keyval_name(step.key);
        EXPECT_EQ(atk_table_get_n_rows(ATK_TABLE(table)), step.rows) << "key " << gdk_keyval_name(step.key);
    }
    EXPECT_TRUE(errors.empty());
    // Rows now: 7, 2, 3. The cell made for PLID 3 followed its row.
    EXPECT_EQ(NameAt(table, 0, 0), "7");
    EXPECT_EQ(atk_object_get_name(third), std::string("3"));
    EXPECT_EQ(atk_object_get_index_in_parent(third), 2 * 11);
    EXPECT_EQ(LastActive(), "0,0 7");

    // The cell of a deleted row goes defunct.
    AtkObject* first = atk_table_ref_at(ATK_TABLE(table), 0, 0);
    Key(GDK_Delete, GDK_CONTROL_MASK);
    AtkStateSet* states = atk_object_ref_state_set(first);
    EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_DEFUNCT));
    g_object_unref(states);
    g_object_unref(first);
    EXPECT_EQ(NameAt(table, 0, 0), "2");
    g_object_unref(third);
}

TEST_F(GridAccessibleTest, TheOpenCellEditorIsInsideTheCurrentCell)
{
    Build(3);
    AtkObject* table = Table();
    Key(GDK_Right);
    AtkObject* cell = atk_table_ref_at(ATK_TABLE(table), 0, 1);
    EXPECT_EQ(atk_object_get_n_accessible_children(cell), 0);
    Key(GDK_Return);
    ASSERT_TRUE(grid->Controller().EditorOpen());
    ASSERT_EQ(atk_object_get_n_accessible_children(cell), 1);
    AtkObject* editor = atk_object_ref_accessible_child(cell, 0);
    EXPECT_EQ(editor, gtk_widget_get_accessible(grid->EditorWidget()));
    EXPECT_EQ(atk_object_get_parent(editor), cell);
    g_object_unref(editor);
    Key(GDK_Escape);
    EXPECT_EQ(atk_object_get_n_accessible_children(cell), 0);
    EXPECT_NE(atk_object_get_parent(editor), cell);
    g_object_unref(cell);
}

TEST_F(GridAccessibleTest, GoesDefunctWithTheGrid)
{
    Build(3);
    AtkObject* table = Table();
    g_object_ref(table);
    AtkObject* cell = atk_table_ref_at(ATK_TABLE(table), 1, 1);
    data.reset();  // destroys the grid with its owner
    EXPECT_EQ(atk_table_get_n_rows(ATK_TABLE(table)), 0);
    EXPECT_EQ(atk_object_get_n_accessible_children(table), 0);
    AtkStateSet* states = atk_object_ref_state_set(cell);
    EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_DEFUNCT));
    g_object_unref(states);
    g_object_unref(cell);
    g_object_unref(table);
}

}  // namespace
}  // namespace pe
