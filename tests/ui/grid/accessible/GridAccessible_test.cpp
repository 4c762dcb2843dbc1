// The grid's accessible table in-process, under the virtual X server: nothing
// is made until it is asked for; then its shape, its cells (made on demand,
// following their rows), and the signals a screen reader hears as keys move
// the cursor, add, cancel, post and delete rows. (The AT-SPI side is the
// end-to-end test's.)
#include "ui/grid/accessible/GridAccessible.h"

#include "data/PlaylistQueryFixture.h"
#include "support/TestSupport.h"
#include "ui/GridWindowTest.h"
#include "ui/grid/view/TDBGrid.h"
#include "ui/widgets/ErrorSink.h"
#include "ui/widgets/MessageBox.h"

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
        static_cast<GridAccessibleTest*>(self)->rowSignals.push_back(
            test::Concat({"+", std::to_string(row), ",", std::to_string(count)}));
    }
    static void OnRowDeleted(AtkObject*, int row, int count, gpointer self)
    {
        static_cast<GridAccessibleTest*>(self)->rowSignals.push_back(
            test::Concat({"-", std::to_string(row), ",", std::to_string(count)}));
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
    // The headers come first, as a row of their own, then the cells.
    EXPECT_EQ(atk_object_get_n_accessible_children(table), 11 + 55);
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

    AtkObject* cell = atk_object_ref_accessible_child(table, 11 + 2 * 11 + 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(atk_object_get_role(cell), ATK_ROLE_TABLE_CELL);
    EXPECT_EQ(atk_object_get_parent(cell), table);
    EXPECT_EQ(atk_object_get_index_in_parent(cell), 34);
    EXPECT_EQ(RowAt(table, 34), 2);
    EXPECT_EQ(ColumnAt(table, 34), 1);
    EXPECT_EQ(IndexAt(table, 2, 1), 34);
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

// The children as a stock tree view has them: the column headers first (row
// -1, their column), then the cells row by row; each child names its place
// and its parent, and the table's index mapping agrees with the children.
TEST_F(GridAccessibleTest, TheChildrenAreTheHeadersThenTheCells)
{
    Build(3);
    AtkObject* table = Table();
    ASSERT_EQ(atk_object_get_n_accessible_children(table), 11 + 3 * 11);
    struct Case {
        int index;
        int row;  // -1: a header
        int column;
        std::string name;  // "<none>": no such child
    };
    const std::vector<Case> cases{
        {0, -1, 0, "PLID"},    {1, -1, 1, "ATitel"},   {10, -1, 10, "Af6"},    {11, 0, 0, "1"},
        {12, 0, 1, "(MEMO)"},  {21, 0, 10, "(memo)"},  {22, 1, 0, "2"},        {33, 2, 0, "3"},
        {43, 2, 10, "(memo)"}, {44, -1, -1, "<none>"}, {-1, -1, -1, "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("child " + std::to_string(c.index));
        AtkObject* child = atk_object_ref_accessible_child(table, c.index);
        EXPECT_EQ(RowAt(table, c.index), c.row);
        EXPECT_EQ(ColumnAt(table, c.index), c.column);
        if (c.name == "<none>") {
            EXPECT_EQ(child, nullptr);
            continue;
        }
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(atk_object_get_name(child), c.name);
        EXPECT_EQ(atk_object_get_parent(child), table);
        EXPECT_EQ(atk_object_get_index_in_parent(child), c.index);
        if (c.row < 0) {
            EXPECT_EQ(atk_object_get_role(child), ATK_ROLE_TABLE_COLUMN_HEADER);
            EXPECT_EQ(child, atk_table_get_column_header(ATK_TABLE(table), c.column));
            // A header is never selected, nor selectable.
            EXPECT_FALSE(atk_selection_is_child_selected(ATK_SELECTION(table), c.index));
            EXPECT_FALSE(atk_selection_add_selection(ATK_SELECTION(table), c.index));
        } else {
            EXPECT_EQ(atk_object_get_role(child), ATK_ROLE_TABLE_CELL);
            EXPECT_EQ(IndexAt(table, c.row, c.column), c.index);
            AtkObject* at = atk_table_ref_at(ATK_TABLE(table), c.row, c.column);
            EXPECT_EQ(at, child);
            if (at)
                g_object_unref(at);
        }
        g_object_unref(child);
    }
    EXPECT_EQ(IndexAt(table, -1, 0), -1);
    EXPECT_EQ(IndexAt(table, 3, 0), -1);
    // The selection (the current cell) is a child index as well.
    AtkObject* selected = atk_selection_ref_selection(ATK_SELECTION(table), 0);
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(atk_object_get_index_in_parent(selected), 11);
    g_object_unref(selected);
    EXPECT_EQ(grid->Controller().CurrentRow(), 0);
    EXPECT_EQ(grid->Controller().CurrentColumn(), 0);
    EXPECT_TRUE(errors.empty());
}

// A row the user adds or removes is told as the table's children too, at the
// indices its cells have among the children (after the headers): added once
// the row is there, removed with the indices and the objects the cells had.
TEST_F(GridAccessibleTest, RowsAddedAndRemovedChangeTheChildrenAfterTheHeaders)
{
    Build(3);
    AtkObject* table = Table();
    SetMessageBoxHook([](const MessageBoxRequest&) { return ModalResult::OK; });
    struct Change {
        std::string what;  // "+index row,column" for an add, "-index" for a remove
        AtkObject* child;  // the object passed with a remove
    };
    std::vector<Change> changes;
    auto added = +[](AtkObject* self, guint index, gpointer, gpointer list) {
        // What a reader asking for the child at once finds there.
        AtkObject* child = atk_object_ref_accessible_child(self, static_cast<gint>(index));
        std::string place = "<none>";
        if (child) {
            const int at = atk_object_get_index_in_parent(child);
            place = at == static_cast<int>(index)
                        ? std::to_string(RowAt(self, at)) + "," + std::to_string(ColumnAt(self, at))
                        : test::Concat({"<index ", std::to_string(at), ">"});
            g_object_unref(child);
        }
        static_cast<std::vector<Change>*>(list)->push_back(
            {test::Concat({"+", std::to_string(index), " ", place}), nullptr});
    };
    auto removed = +[](AtkObject*, guint index, gpointer child, gpointer list) {
        static_cast<std::vector<Change>*>(list)->push_back(
            {test::Concat({"-", std::to_string(index)}), static_cast<AtkObject*>(child)});
    };
    g_signal_connect(table, "children-changed::add", G_CALLBACK(added), &changes);
    g_signal_connect(table, "children-changed::remove", G_CALLBACK(removed), &changes);
    // The cells of one row, as told: row's children from first to last (an
    // add) or last to first (a remove).
    auto told = [](char sign, int row) {
        std::vector<std::string> out;
        for (int c = 0; c < 11; ++c) {
            const int column = sign == '+' ? c : 10 - c;
            const std::string index = std::to_string(11 + row * 11 + column);
            out.push_back(sign == '+' ? "+" + index + " " + std::to_string(row) + "," + std::to_string(column)
                                      : "-" + index);
        }
        return out;
    };
    struct Step {
        guint key;
        GdkModifierType state;
        std::vector<std::string> changes;
    };
    const GdkModifierType none = static_cast<GdkModifierType>(0);
    const std::vector<Step> steps{
        {GDK_Down, none, {}},                          // row 1: no change
        {GDK_Insert, none, told('+', 1)},              // a new row before it
        {GDK_Up, none, told('-', 1)},                  // untouched: cancelled
        {GDK_End, GDK_CONTROL_MASK, {}},               // the last row
        {GDK_Down, none, told('+', 3)},                // appended
        {GDK_Escape, none, told('-', 3)},              // cancelled
        {GDK_Home, GDK_CONTROL_MASK, {}},              // the first row
        {GDK_Delete, GDK_CONTROL_MASK, told('-', 0)},  // deleted
    };
    AtkObject* first = atk_table_ref_at(ATK_TABLE(table), 0, 0);  // held until its row goes
    for (const Step& step : steps) {
        changes.clear();
        Key(step.key, step.state);
        std::vector<std::string> seen;
        for (const Change& change : changes)
            seen.push_back(change.what);
        EXPECT_EQ(seen, step.changes) << "key " << gdk_keyval_name(step.key);
    }
    // The deleted row's cell that was made is passed with its remove.
    ASSERT_EQ(changes.size(), 11u);
    EXPECT_EQ(changes.back().what, "-11");
    EXPECT_EQ(changes.back().child, first);
    g_object_unref(first);
    EXPECT_EQ(atk_object_get_n_accessible_children(table), 11 + 2 * 11);
    EXPECT_TRUE(errors.empty());
}

TEST_F(GridAccessibleTest, AnEmptyTableHasNoRows)
{
    Build(0);
    AtkObject* table = Table();
    EXPECT_EQ(atk_table_get_n_rows(ATK_TABLE(table)), 0);
    EXPECT_EQ(atk_table_get_n_columns(ATK_TABLE(table)), 11);
    EXPECT_EQ(atk_object_get_n_accessible_children(table), 11);  // the headers only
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
    // A turn of the wheel is one step: told once, for the row it ends on.
    EXPECT_EQ(active, (std::vector<std::string>{"1,0 2", "1,1 (MEMO)", "3,1 (MEMO)", "0,1 (MEMO)"}));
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
    EXPECT_EQ(atk_object_get_index_in_parent(third), 11 + 2 * 11);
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
    // The closed editor is no child of the cell; its parent stays the cell,
    // so a screen reader sees the focus come back from inside the table.
    EXPECT_EQ(atk_object_get_parent(editor), cell);
    g_object_unref(cell);
}

// A step that moves the row and the column at once announces only the cell
// it ends on; so does a click on another row's cell.
TEST_F(GridAccessibleTest, ARowAndColumnMoveIsAnnouncedOnce)
{
    Build(3);
    Table();
    struct Step {
        guint key;
        GdkModifierType state;
        std::vector<std::string> announced;
        // The current cell's description: where the cursor is, when a reader
        // reading the row's cells in view from the first does not say it.
        std::string description;
    };
    const GdkModifierType none = static_cast<GdkModifierType>(0);
    const std::vector<Step> steps{
        {GDK_End, none, {"0,10 (memo)"}, ""},  // same row: the column header is read with the cell
        {GDK_Tab, none, {"1,0 2"}, ""},        // row end: the next row's first cell, read first
        // Row start: the row before, last cell; PLID is scrolled out of view.
        {GDK_ISO_Left_Tab, GDK_SHIFT_MASK, {"0,10 (memo)"}, "Af6, PLID 1"},
        {GDK_Down, none, {"1,10 (memo)"}, "PLID 2"},     // the same column, PLID still out of view
        {GDK_Insert, none, {"1,10 (memo)"}, "new row"},  // no PLID yet; the state says it
        {GDK_Escape, none, {"1,10 (memo)"}, "PLID 2"},
        {GDK_Left, none, {"1,9 (memo)"}, ""},  // same row: the header is read
    };
    auto description = [&] {
        AtkObject* cell = atk_table_ref_at(ATK_TABLE(Table()), grid->Controller().CurrentRow(),
                                           grid->Controller().CurrentColumn());
        std::string text = cell ? atk_object_get_description(cell) : "<none>";
        if (cell)
            g_object_unref(cell);
        return text;
    };
    for (const Step& step : steps) {
        active.clear();
        Key(step.key, step.state);
        EXPECT_EQ(active, step.announced) << "key " << gdk_keyval_name(step.key);
        EXPECT_EQ(description(), step.description) << "key " << gdk_keyval_name(step.key);
    }
    active.clear();
    grid->Controller().MoveToCell(2, 1);
    EXPECT_EQ(active, std::vector<std::string>{"2,1 (MEMO)"});
    // Scrolled back just far enough to show ATitel: the row is read from it,
    // and PLID is out of view.
    EXPECT_EQ(description(), "PLID 3");
    Key(GDK_Home);
    active.clear();
    grid->Controller().MoveToCell(1, 2);  // as a click: PLID in view, the row read from it
    EXPECT_EQ(active, std::vector<std::string>{"1,2 (MEMO)"});
    EXPECT_EQ(description(), "APfad");
    EXPECT_TRUE(errors.empty());
}

// The row's state is the current cell's description: new, being edited, a
// change dropped with Escape; other cells describe nothing.
TEST_F(GridAccessibleTest, TheCurrentCellDescribesItsRowsState)
{
    Build(3);
    AtkObject* table = Table();
    std::vector<std::string> told;
    AtkObject* watched = nullptr;
    auto description = [&](int row, int column) {
        AtkObject* cell = atk_table_ref_at(ATK_TABLE(table), row, column);
        std::string text = cell ? atk_object_get_description(cell) : "<none>";
        if (cell)
            g_object_unref(cell);
        return text;
    };
    EXPECT_EQ(description(0, 0), "");
    Key(GDK_Insert);
    EXPECT_EQ(description(0, 0), "new row");
    EXPECT_EQ(description(0, 1), "");
    Key(GDK_Escape);
    EXPECT_EQ(description(0, 0), "");
    // Backspace in PLID: the row is being edited, told at once on the cell.
    watched = atk_table_ref_at(ATK_TABLE(table), 0, 0);
    g_signal_connect(watched, "property-change::accessible-description",
                     G_CALLBACK(+[](AtkObject* cell, gpointer, gpointer list) {
                         static_cast<std::vector<std::string>*>(list)->push_back(
                             atk_object_get_description(cell));
                     }),
                     &told);
    Key(GDK_BackSpace);  // edits the row, then opens the editor: one step
    ASSERT_TRUE(grid->Controller().EditorOpen());
    // The editor that opens with the step has the focus: it tells the state.
    EXPECT_EQ(std::string(atk_object_get_description(gtk_widget_get_accessible(grid->EditorWidget()))),
              "row being edited");
    Key(GDK_Escape);  // closes the editor; the row stays edited
    EXPECT_EQ(description(0, 0), "row being edited");
    Key(GDK_Escape);  // drops the change, and says so
    EXPECT_EQ(told, (std::vector<std::string>{"change cancelled"}));
    EXPECT_EQ(description(0, 0), "");
    g_object_unref(watched);
    EXPECT_TRUE(errors.empty());
}

// The current cell's name is told to have changed exactly when the value it
// shows changed: a value set by another control, the change dropped; not
// for typing into the editor, a value the cell already showed, another
// column's value, or a move away and back.
TEST_F(GridAccessibleTest, TheCurrentCellTellsAChangedValueOnce)
{
    Build(3);
    AtkObject* table = Table();
    AtkObject* cell = atk_table_ref_at(ATK_TABLE(table), 0, 0);
    std::vector<std::string> told;
    g_signal_connect(
        cell, "notify::accessible-name", G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer list) {
            static_cast<std::vector<std::string>*>(list)->push_back(atk_object_get_name(ATK_OBJECT(object)));
        }),
        &told);
    auto set = [&](const char* field, const char* text) {
        data->source->Edit();
        data->Field(field).SetText(text);
        Pump();
    };
    set("PLID", "42");
    EXPECT_EQ(told, std::vector<std::string>{"42"});
    set("PLID", "42");       // the same value
    set("ATitel", "Other");  // another column
    Key(GDK_5);              // typed into the editor, not yet the row's
    ASSERT_TRUE(grid->Controller().EditorOpen());
    Key(GDK_Escape);  // the editor closed, its text dropped
    EXPECT_EQ(told, std::vector<std::string>{"42"});
    data->query->Cancel();  // the row shows what the file holds again
    Pump();
    EXPECT_EQ(told, (std::vector<std::string>{"42", "1"}));
    Key(GDK_Down);
    Key(GDK_Up);
    EXPECT_EQ(told, (std::vector<std::string>{"42", "1"}));
    EXPECT_EQ(LastActive(), "0,0 1");
    g_object_unref(cell);
    EXPECT_TRUE(errors.empty());
}

// The table hears the grid's controller itself, not through the view: with
// the view detached from the controller, a row the query appends is still
// signalled and announced.
TEST_F(GridAccessibleTest, HearsTheControllerWithoutTheView)
{
    Build(3);
    AtkObject* table = Table();
    grid->Controller().SetView(nullptr);
    data->query->Append();
    Pump();
    EXPECT_EQ(rowSignals, std::vector<std::string>{"+3,1"});
    EXPECT_EQ(atk_table_get_n_rows(ATK_TABLE(table)), 4);
    EXPECT_EQ(LastActive(), "3,0 ");
    EXPECT_TRUE(errors.empty());
}

// A cell takes the focus (the cursor moves there), its action opens the
// editor on it, and the table's selection is the current cell and row.
TEST_F(GridAccessibleTest, CellsTakeTheFocusAndOpenTheEditor)
{
    Build(3);
    AtkObject* table = Table();
    ASSERT_TRUE(ATK_IS_SELECTION(table));
    EXPECT_EQ(atk_selection_get_selection_count(ATK_SELECTION(table)), 1);
    EXPECT_TRUE(atk_selection_is_child_selected(ATK_SELECTION(table), 11));  // cell (0, 0), after the headers
    AtkObject* cell = atk_table_ref_at(ATK_TABLE(table), 2, 3);
    ASSERT_TRUE(atk_component_grab_focus(ATK_COMPONENT(cell)));
    EXPECT_EQ(grid->Controller().CurrentRow(), 2);
    EXPECT_EQ(grid->Controller().CurrentColumn(), 3);
    EXPECT_EQ(LastActive(), "2,3 (memo)");
    EXPECT_TRUE(atk_table_is_row_selected(ATK_TABLE(table), 2));
    EXPECT_FALSE(atk_table_is_row_selected(ATK_TABLE(table), 0));
    AtkObject* selected = atk_selection_ref_selection(ATK_SELECTION(table), 0);
    EXPECT_EQ(selected, cell);
    if (selected)
        g_object_unref(selected);
    EXPECT_TRUE(atk_selection_is_child_selected(ATK_SELECTION(table), 11 + 2 * 11 + 3));
    g_object_unref(cell);

    // Selecting another child moves there; its action opens the editor.
    ASSERT_TRUE(atk_selection_add_selection(ATK_SELECTION(table), 11 + 1 * 11 + 1));
    EXPECT_EQ(grid->Controller().CurrentRow(), 1);
    EXPECT_EQ(grid->Controller().CurrentColumn(), 1);
    cell = atk_table_ref_at(ATK_TABLE(table), 0, 0);
    ASSERT_EQ(atk_action_get_n_actions(ATK_ACTION(cell)), 1);
    EXPECT_STREQ(atk_action_get_name(ATK_ACTION(cell), 0), "edit");
    ASSERT_TRUE(atk_action_do_action(ATK_ACTION(cell), 0));
    EXPECT_EQ(grid->Controller().CurrentRow(), 0);
    EXPECT_EQ(grid->Controller().CurrentColumn(), 0);
    EXPECT_TRUE(grid->Controller().EditorOpen());
    EXPECT_EQ(atk_object_get_n_accessible_children(cell), 1);
    g_object_unref(cell);
    EXPECT_TRUE(errors.empty());
}

// Column headers have the title's place on screen and are showing only while
// their column is in view.
TEST_F(GridAccessibleTest, HeadersHavePlacesAndShowOnlyInView)
{
    Build(3);
    AtkObject* table = Table();
    auto showing = [&](int column) {
        AtkStateSet* states = atk_object_ref_state_set(atk_table_get_column_header(ATK_TABLE(table), column));
        const bool result = atk_state_set_contains_state(states, ATK_STATE_SHOWING);
        g_object_unref(states);
        return result;
    };
    AtkObject* header = atk_table_get_column_header(ATK_TABLE(table), 1);
    ASSERT_TRUE(ATK_IS_COMPONENT(header));
    EXPECT_TRUE(showing(0));
    EXPECT_FALSE(showing(10));
    Key(GDK_End);
    EXPECT_FALSE(showing(0));
    EXPECT_TRUE(showing(10));
}

// Columns set anew (here: the first two swapped) give new headers; one held
// from before is defunct and no longer a child of the table.
TEST_F(GridAccessibleTest, HeadersGoWithTheirColumns)
{
    Build(3);
    AtkObject* table = Table();
    AtkObject* old = atk_object_ref_accessible_child(table, 1);
    ASSERT_NE(old, nullptr);
    EXPECT_STREQ(atk_object_get_name(old), "ATitel");
    std::vector<GridColumn> columns = grid->Controller().Columns();
    std::swap(columns[0], columns[1]);
    grid->Controller().SetColumns(columns);
    Pump();
    AtkStateSet* states = atk_object_ref_state_set(old);
    EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_DEFUNCT));
    g_object_unref(states);
    EXPECT_EQ(atk_object_get_parent(old), nullptr);
    EXPECT_EQ(atk_object_get_index_in_parent(old), -1);
    g_object_unref(old);
    const std::vector<std::string> expected{"ATitel", "PLID"};
    for (int c = 0; c < 2; ++c) {
        AtkObject* header = atk_object_ref_accessible_child(table, c);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(atk_object_get_name(header), expected[c]);
        EXPECT_EQ(atk_object_get_index_in_parent(header), c);
        EXPECT_EQ(header, atk_table_get_column_header(ATK_TABLE(table), c));
        g_object_unref(header);
    }
    EXPECT_TRUE(errors.empty());
}

// On an empty table the new row removed by Up leaves the focus on the table,
// never on the cell that went.
TEST_F(GridAccessibleTest, ARemovedNewRowLeavesTheFocusOnTheTable)
{
    Build(0);
    AtkObject* table = Table();
    Key(GDK_Down);
    ASSERT_EQ(atk_table_get_n_rows(ATK_TABLE(table)), 1);
    AtkObject* cell = atk_table_ref_at(ATK_TABLE(table), 0, 0);
    Key(GDK_Up);
    EXPECT_EQ(atk_table_get_n_rows(ATK_TABLE(table)), 0);
    AtkStateSet* states = atk_object_ref_state_set(cell);
    EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_DEFUNCT));
    g_object_unref(states);
    g_object_unref(cell);
    EXPECT_EQ(atk_object_get_n_accessible_children(table), 11);  // the headers only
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
