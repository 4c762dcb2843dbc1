// The edit box bound to ATitel, in a real window under the virtual X server,
// over a real ZQuery1 on a temporary playlist file.
#include "ui/edit/TDBEdit.h"

#include "data/PlaylistQueryFixture.h"
#include "data/dataset/TDataSet.h"
#include "data/dataset/TField.h"
#include "support/TestSupport.h"
#include "ui/GtkTestWindow.h"
#include "ui/widgets/EntryText.h"
#include "ui/widgets/MessageBox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
        SetMessageBoxHook(nullptr);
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

// Steps in the box on a two-row table, then what the box shows, the dataset's
// state, whether the box holds unwritten text, the title of the current row's
// field and the title stored for PLID 1 in the file.
//   focus, leave               the keyboard focus comes to / leaves the box
//   type:TEXT, key:NAME        typing; End, BackSpace, Escape, Return
//   next, move                 the cursor moves on (Next; MoveBy(1) as a wheel turn does)
//   readonly                   the query is reopened read-only
//   edit-elsewhere             the row is put in edit state and its APfad changed elsewhere
struct EditCase {
    const char* name;
    std::vector<std::string> steps;
    std::string shown;
    TDataSetState state;
    bool modified;
    std::string title;
    std::string fileTitle;
    bool allSelected;  // checked when true
};

void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.name;
}

class DBEditSteps : public DBEditTest, public ::testing::WithParamInterface<EditCase> {
protected:
    void Step(const std::string& step)
    {
        static const std::pair<const char*, guint> keys[] = {
            {"End", GDK_End}, {"BackSpace", GDK_BackSpace}, {"Escape", GDK_Escape}, {"Return", GDK_Return}};
        if (step == "focus") {
            Focus();
        } else if (step == "leave") {
            Leave();
        } else if (step.rfind("type:", 0) == 0) {
            window->Type(step.substr(5).c_str());
        } else if (step.rfind("key:", 0) == 0) {
            for (const auto& [name, keyval] : keys)
                if (step.substr(4) == name)
                    return window->Key(keyval);
            FAIL() << "unknown key in " << step;
        } else if (step == "next") {
            Query().Next();
        } else if (step == "move") {
            Query().MoveBy(1);
        } else if (step == "readonly") {
            data->query->SetReadOnly(true);
            data->query->Open();
        } else if (step == "edit-elsewhere") {
            data->source->Edit();
            data->Field("APfad").SetText("/other.mp3");
        } else {
            FAIL() << "unknown step " << step;
        }
    }
};

TEST_P(DBEditSteps, LeaveTheBoxTheFieldAndTheFileAsExpected)
{
    const EditCase& c = GetParam();
    Build(2);
    for (const std::string& step : c.steps)
        Step(step);
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(Query().State(), c.state);
    EXPECT_EQ(edit->Modified(), c.modified);
    EXPECT_EQ(Title(), c.title);
    EXPECT_EQ(FileTitle(1), c.fileTitle);
    if (c.allSelected) {
        EXPECT_TRUE(AllSelected());
    }
}

const std::string kEte = "It's \xC3\xA9t\xC3\xA9";
using S = TDataSetState;

// clang-format off
const EditCase kEditCases[] = {
    // Typing asks for edit state and writes nothing until the box is left;
    // leaving writes the field but does not post; moving on posts.
    {"TypingAsksForEditStateAndWritesNothingOnAKeystroke", {"focus", "type:" + kEte},
     kEte, S::dsEdit, true, "Title 1", "Title 1", false},
    {"LeavingWritesTheFieldShowsThePlaceholderAndDoesNotPost", {"focus", "type:" + kEte, "leave"},
     "(MEMO)", S::dsEdit, false, kEte, "Title 1", false},
    {"MovingOnPostsWhatLeavingWrote", {"focus", "type:" + kEte, "leave", "next"},
     "(MEMO)", S::dsBrowse, false, "Title 2", kEte, false},
    // A wheel turn over the grid gathers the typed text without leaving.
    {"AMoveGathersTheTypedTextWithoutLeaving", {"focus", "type:Wheel", "move"},
     "(MEMO)", S::dsBrowse, false, "Title 2", "Wheel", false},
    // Focusing and leaving without typing writes nothing, even while editing.
    {"FocusingAndLeavingWithoutTypingWritesNothing", {"edit-elsewhere", "focus", "leave"},
     "(MEMO)", S::dsEdit, false, "Title 1", "Title 1", false},
    {"FocusingAndLeavingWithoutTypingStoresNothing", {"edit-elsewhere", "focus", "leave", "next"},
     "(MEMO)", S::dsBrowse, false, "Title 2", "Title 1", false},
    // The placeholder characters left in the box become the title.
    {"BackspaceAloneChangesTheText", {"focus", "key:End", "key:BackSpace"},
     "(MEMO", S::dsEdit, true, "Title 1", "Title 1", false},
    {"BackspaceAloneMakesTheTextTheNewValue", {"focus", "key:End", "key:BackSpace", "leave", "next"},
     "(MEMO)", S::dsBrowse, false, "Title 2", "(MEMO", false},
    {"ChangesAreDroppedWhenTheQueryCannotChange", {"readonly", "focus", "type:x", "key:BackSpace"},
     "(MEMO)", S::dsBrowse, false, "Title 1", "Title 1", false},
    // Escape while editing reloads and selects all, keeping the state; the
    // text typed after the last write is gone.
    {"EscapeWhileEditingReloadsAndSelectsAllKeepingTheState",
     {"focus", "type:First", "leave", "focus", "type:Second", "key:Escape"},
     "(MEMO)", S::dsEdit, false, "First", "Title 1", true},
    {"EscapeDropsTheTextTypedAfterTheLastWrite",
     {"focus", "type:First", "leave", "focus", "type:Second", "key:Escape", "leave"},
     "(MEMO)", S::dsEdit, false, "First", "Title 1", false},
    {"EnterDoesNothing", {"focus", "type:T", "key:Return"},
     "T", S::dsEdit, true, "Title 1", "Title 1", false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Keys, DBEditSteps, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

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

TEST_F(DBEditTest, ABoxOfTheProgramTakingTheFocusIsNotLeaving)
{
    Build(2);
    Focus();
    window->Type("Typed");
    SetMessageBoxHook([&](const MessageBoxRequest&) {
        window->SetActive(false);  // the box takes the keyboard focus
        return ModalResult::OK;
    });
    ShowErrorMessage("Something went wrong", Entry());
    window->SetActive(true);
    EXPECT_TRUE(gtk_widget_has_focus(Entry()));
    EXPECT_EQ(Shown(), "Typed") << "the typed text is still in the box";
    EXPECT_TRUE(edit->Modified());
    EXPECT_EQ(Title(), "Title 1") << "nothing was taken over";
    Leave();
    EXPECT_EQ(Title(), "Typed");
}

// Text beyond what GTK's entry holds (65,534 bytes) is refused whole with a
// message, whether pasted over the selected placeholder or inserted after it;
// text that fits goes in whole.
struct LengthCase {
    const char* name;
    std::string text;
    bool paste;  // pasted over the selection; otherwise inserted at the end
    bool fits;
};

void PrintTo(const LengthCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string Repeat(const std::string& unit, std::size_t times)
{
    std::string out;
    out.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += unit;
    return out;
}

class DBEditLength : public DBEditTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(DBEditLength, TextTheBoxCannotHoldIsRefusedWholeWithAMessage)
{
    const LengthCase& c = GetParam();
    Build(2);
    std::vector<MessageBoxRequest> shown;
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        shown.push_back(request);
        return ModalResult::OK;
    });
    Focus();
    if (c.paste) {
        gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), c.text.data(),
                               static_cast<gint>(c.text.size()));
        g_signal_emit_by_name(Entry(), "paste-clipboard");
        for (int i = 0; i < 200 && shown.empty() && Shown() == "(MEMO)"; ++i) {
            Pump();
            g_usleep(10000);
        }
    } else {
        gint position = static_cast<gint>(g_utf8_strlen(Shown().c_str(), -1));
        gtk_editable_insert_text(GTK_EDITABLE(Entry()), c.text.data(), static_cast<gint>(c.text.size()),
                                 &position);
        Pump();
    }
    const std::string expected = c.paste ? c.text : "(MEMO)" + c.text;
    if (c.fits) {
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(Shown().size(), expected.size());
        EXPECT_TRUE(Shown() == expected);
    } else {
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, kTextTooLongMessage);
        EXPECT_EQ(shown[0].kind, MessageKind::Error);
        ASSERT_EQ(shown[0].buttons.size(), 1u);
        EXPECT_EQ(shown[0].buttons[0].result, ModalResult::OK);
        EXPECT_EQ(Shown(), "(MEMO)") << "nothing changes";
        if (c.paste) {
            EXPECT_TRUE(AllSelected()) << "the selection too";
        }
        EXPECT_EQ(Query().State(), TDataSetState::dsBrowse);
        EXPECT_FALSE(edit->Modified());
    }
    Leave();
    Query().Next();
    const std::string stored = FileTitle(1);
    EXPECT_EQ(stored.size(), c.fits ? expected.size() : std::string("Title 1").size());
    EXPECT_TRUE(stored == (c.fits ? expected : "Title 1")) << "never stored cut";
}

const std::string kA = "a";
const std::string kUmlaut = "\xC3\xA4";  // two bytes

INSTANTIATE_TEST_SUITE_P(
    Lengths, DBEditLength,
    ::testing::Values(LengthCase{"PasteThatJustFits", Repeat(kA, 65534), true, true},
                      LengthCase{"PasteOneByteTooLong", Repeat(kA, 65535), true, false},
                      LengthCase{"PasteOfAHundredThousand", Repeat(kA, 100000), true, false},
                      LengthCase{"PasteOfTwoByteLettersThatFits", Repeat(kUmlaut, 32767), true, true},
                      LengthCase{"PasteOfTwoByteLettersTooLong", Repeat(kUmlaut, 32768), true, false},
                      LengthCase{"InsertThatJustFits", Repeat(kA, 65534 - 6), false, true},
                      LengthCase{"InsertOneByteTooLong", Repeat(kA, 65534 - 5), false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EntryText, GtkEntryHoldsExactlyTheLimitAndCutsBeyondIt)
{
    if (!test::HaveDisplay())
        GTEST_SKIP() << "no X display";
    GtkWidget* entry = gtk_entry_new();
    g_object_ref_sink(entry);
    gtk_entry_set_text(GTK_ENTRY(entry), Repeat(kA, kEntryMaxTextBytes).c_str());
    EXPECT_EQ(std::strlen(gtk_entry_get_text(GTK_ENTRY(entry))), kEntryMaxTextBytes);
    gtk_entry_set_text(GTK_ENTRY(entry), Repeat(kA, kEntryMaxTextBytes + 1).c_str());
    EXPECT_EQ(std::strlen(gtk_entry_get_text(GTK_ENTRY(entry))), kEntryMaxTextBytes)
        << "what the box refuses";
    gtk_widget_destroy(entry);
    g_object_unref(entry);
}

}  // namespace
}  // namespace pe
