// The edit box bound to ATitel, in a real window under the virtual X server,
// over a real ZQuery1 on a temporary playlist file.
#include "ui/TDBEdit.h"

#include "GtkTestWindow.h"
#include "data/PlaylistQueryFixture.h"
#include "data/TDataSet.h"
#include "data/TField.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace pe {
namespace {

using test::Pump;

class DBEditTest : public ::testing::Test {
protected:
    // Skipping here, not in Build, keeps the test body from running on.
    void SetUp() override
    {
        if (!test::HaveDisplay())
            GTEST_SKIP() << "no X display";
    }
    void Build(int rows, const std::string& sql = "")
    {
        test::CreatePlaylist(dbPath, rows);
        if (!sql.empty())
            test::ExecSql(dbPath, sql);
        data = std::make_unique<test::PlaylistQuery>(dbPath);
        edit = new TDBEdit(data->form.get());
        edit->SetName("DBEdit1");
        edit->SetDataSource(data->source);
        edit->SetDataField("ATitel");
        edit->SetBounds(289, 211, 80, 29);
        window = std::make_unique<test::GtkTestWindow>();
        window->Put(edit->Entry(), 289, 211);
        window->Show();
    }
    void TearDown() override
    {
        data.reset();  // the edit box goes with the window's components
        window.reset();
    }

    GtkWidget* Entry() const { return edit->Entry(); }
    std::string Shown() const { return gtk_entry_get_text(GTK_ENTRY(Entry())); }
    bool AllSelected() const
    {
        int start = 0, end = 0;
        return gtk_editable_get_selection_bounds(GTK_EDITABLE(Entry()), &start, &end) && start == 0 &&
               end == static_cast<int>(g_utf8_strlen(gtk_entry_get_text(GTK_ENTRY(Entry())), -1));
    }
    void Focus() { gtk_widget_grab_focus(Entry()), Pump(); }
    void Leave() { gtk_widget_grab_focus(window->Other()), Pump(); }
    TDataSet& Query() { return *data->query; }
    std::string Title() { return data->Field("ATitel").AsString(); }
    std::string FileTitle(int plid)
    {
        auto rows = test::QuerySql(dbPath, "SELECT ATitel FROM PLIst WHERE PLID = " + std::to_string(plid));
        return rows.empty() ? "<no row>" : rows[0][0].value_or("<null>");
    }

    test::TempDir dir;
    std::string dbPath = dir.File("playlist.db");
    std::unique_ptr<test::PlaylistQuery> data;
    TDBEdit* edit = nullptr;
    std::unique_ptr<test::GtkTestWindow> window;
};

TEST_F(DBEditTest, ShowsThePlaceholderNeverTheTitle)
{
    Build(3, "UPDATE PLIst SET ATitel = NULL WHERE PLID = 2; UPDATE PLIst SET ATitel = '' WHERE PLID = 3");
    EXPECT_EQ(Shown(), "(MEMO)");
    Query().Next();
    EXPECT_EQ(Shown(), "(memo)") << "NULL title";
    Query().Next();
    EXPECT_EQ(Shown(), "(MEMO)") << "the empty title is not NULL";
    Focus();
    EXPECT_EQ(Shown(), "(MEMO)") << "the edit text is the same placeholder";
    Query().Prior();
    EXPECT_EQ(Shown(), "(memo)") << "NULL title";
}

TEST_F(DBEditTest, EmptyTableShowsLowerCasePlaceholderAndTypingStartsANewRow)
{
    Build(0);
    EXPECT_EQ(Shown(), "(memo)");
    Focus();
    window->Type("New");
    EXPECT_EQ(Query().State(), TDataSetState::dsInsert);
    EXPECT_EQ(Shown(), "New");
    Leave();
    EXPECT_EQ(Title(), "New");
    Query().Post();
    EXPECT_EQ(FileTitle(0), "<no row>");
    EXPECT_EQ(test::QuerySql(dbPath, "SELECT ATitel FROM PLIst").at(0).at(0).value_or(""), "New");
}

TEST_F(DBEditTest, KeyboardFocusAndFirstClickSelectTheWholeText)
{
    Build(2);
    Focus();
    EXPECT_TRUE(AllSelected());
    Leave();
    EXPECT_FALSE(gtk_widget_has_focus(Entry()));
    window->Click(Entry(), 20, 10);
    EXPECT_TRUE(gtk_widget_has_focus(Entry()));
    EXPECT_TRUE(AllSelected()) << "the first click selects all, as the keyboard focus does";
}

TEST_F(DBEditTest, TypingAsksForEditStateAndWritesNothingUntilLeaving)
{
    Build(2);
    Focus();
    window->Type("It's \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(Query().State(), TDataSetState::dsEdit);
    EXPECT_TRUE(edit->Modified());
    EXPECT_EQ(Title(), "Title 1") << "nothing written on a keystroke";
    Leave();
    EXPECT_EQ(Title(), "It's \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(Shown(), "(MEMO)") << "the box shows the placeholder again";
    EXPECT_EQ(Query().State(), TDataSetState::dsEdit) << "leaving does not post";
    EXPECT_EQ(FileTitle(1), "Title 1");
    Query().Next();
    EXPECT_EQ(FileTitle(1), "It's \xC3\xA9t\xC3\xA9");
}

TEST_F(DBEditTest, AMoveGathersTheTypedTextWithoutLeaving)
{
    Build(2);
    Focus();
    window->Type("Wheel");
    Query().MoveBy(1);  // what a wheel turn over the grid does
    EXPECT_EQ(FileTitle(1), "Wheel");
    EXPECT_EQ(Query().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Shown(), "(MEMO)");
    EXPECT_FALSE(edit->Modified());
}

TEST_F(DBEditTest, FocusingAndLeavingWithoutTypingWritesNothingEvenWhileEditing)
{
    Build(2);
    data->source->Edit();
    data->Field("APfad").SetText("/other.mp3");  // the row is being edited elsewhere
    Focus();
    Leave();
    EXPECT_EQ(Title(), "Title 1");
    Query().Next();
    EXPECT_EQ(FileTitle(1), "Title 1");
}

TEST_F(DBEditTest, BackspaceAloneMakesTheTextTheNewValue)
{
    Build(2);
    Focus();
    window->Key(GDK_End);
    window->Key(GDK_BackSpace);
    EXPECT_EQ(Shown(), "(MEMO");
    Leave();
    Query().Next();
    EXPECT_EQ(FileTitle(1), "(MEMO") << "the placeholder characters left in the box become the title";
}

TEST_F(DBEditTest, ChangesAreDroppedWhenTheQueryCannotChange)
{
    Build(2);
    data->query->SetReadOnly(true);
    data->query->Open();
    Focus();
    window->Type("x");
    window->Key(GDK_BackSpace);
    EXPECT_EQ(Shown(), "(MEMO)");
    EXPECT_EQ(Query().State(), TDataSetState::dsBrowse);
    EXPECT_FALSE(edit->Modified());
}

TEST_F(DBEditTest, EscapeWhileEditingReloadsAndSelectsAllKeepingTheState)
{
    Build(2);
    Focus();
    window->Type("First");
    Leave();  // written into the field
    Focus();
    window->Type("Second");
    window->Key(GDK_Escape);
    EXPECT_EQ(Shown(), "(MEMO)");
    EXPECT_TRUE(AllSelected());
    EXPECT_EQ(Query().State(), TDataSetState::dsEdit);
    Leave();
    EXPECT_EQ(Title(), "First") << "the text typed after the last write is gone";
}

TEST_F(DBEditTest, EnterDoesNothing)
{
    Build(2);
    Focus();
    window->Type("T");
    window->Key(GDK_Return);
    EXPECT_EQ(Shown(), "T");
    EXPECT_EQ(Query().State(), TDataSetState::dsEdit);
    EXPECT_EQ(FileTitle(1), "Title 1");
}

TEST_F(DBEditTest, ReloadsWhenTheTitleChangesElsewhereAndAfterCancel)
{
    Build(2);
    Focus();
    window->Type("Typed");
    data->Field("ATitel").SetText("");  // the grid writes the title: NULL
    EXPECT_EQ(Shown(), "(memo)");
    EXPECT_FALSE(edit->Modified());
    window->Type("Again");
    Query().Cancel();
    EXPECT_EQ(Shown(), "(MEMO)");
    EXPECT_FALSE(edit->Modified());
}

TEST_F(DBEditTest, LeavingTheWindowWritesLikeLeavingTheBox)
{
    Build(2);
    Focus();
    window->Type("Away");
    window->SetActive(false);
    EXPECT_EQ(Title(), "Away");
    window->SetActive(true);
    EXPECT_EQ(Shown(), "(MEMO)");
    EXPECT_TRUE(AllSelected());
}

}  // namespace
}  // namespace pe
