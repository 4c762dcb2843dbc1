// The edit box bound to ATitel, in a real window under the virtual X server,
// over a real ZQuery1 on a temporary playlist file.
#include "ui/TDBEdit.h"

#include "GtkTestWindow.h"
#include "data/PlaylistQueryFixture.h"
#include "data/TDataSet.h"
#include "data/TField.h"
#include "support/TestSupport.h"
#include "ui/EntryText.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace pe {
namespace {

using test::Pump;

// Follows a title through its stages: keys change the text in the box and put the dataset into
// edit or insert state, leaving the box writes the field, and a post or a move to another row
// stores it in the file. The helpers read each stage separately, so a test can show that text has
// reached one and not the next. Build comes first in a test body, because the helpers use the edit
// box, the query and the window it creates. The length tests use the same fixture with a hook that
// records message boxes, and the last test checks the byte limit on a bare GTK entry.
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
        // The extra SQL runs before the query is created on the file, so the rows already have the
        // changed titles when the box first shows them.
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
        // The hooks set by the tests capture by reference, and a test's locals are gone by now, so
        // the hook is cleared before anything else is torn down.
        SetMessageBoxHook(nullptr);
        data.reset();  // the edit box goes with the window's components
        window.reset();
    }

    GtkWidget* Entry() const { return edit->Entry(); }
    std::string Shown() const { return gtk_entry_get_text(GTK_ENTRY(Entry())); }
    // GTK reports selection bounds in characters, so the end is compared with the UTF-8 length and
    // not the byte count. An empty selection returns false, so an empty box never counts as all
    // selected.
    bool AllSelected() const
    {
        int start = 0, end = 0;
        return gtk_editable_get_selection_bounds(GTK_EDITABLE(Entry()), &start, &end) && start == 0 &&
               end == static_cast<int>(g_utf8_strlen(gtk_entry_get_text(GTK_ENTRY(Entry())), -1));
    }
    void Focus() { gtk_widget_grab_focus(Entry()), Pump(); }
    // Focus moves to another entry of the same window, so the box loses it while the window stays
    // active. Pumping lets pending events and idle callbacks run before the test looks at the
    // result.
    void Leave() { gtk_widget_grab_focus(window->Other()), Pump(); }
    TDataSet& Query() { return *data->query; }
    // Reads the current row's field, written or not to the file; after Next it is the title of
    // another row.
    std::string Title() { return data->Field("ATitel").AsString(); }
    // Reads the file with its own SQL, so an edit still held in the dataset does not show. The two
    // markers keep a missing row and a NULL title apart from an empty one.
    std::string FileTitle(int plid)
    {
        auto rows = test::QuerySql(dbPath, "SELECT ATitel FROM PLIst WHERE PLID = " + std::to_string(plid));
        return rows.empty() ? "<no row>" : rows[0][0].value_or("<null>");
    }

    // Must stay ahead of dbPath, whose initializer calls it. Members are destroyed in reverse
    // order, so the directory also outlives the query and the window.
    test::TempDir dir;
    std::string dbPath = dir.File("playlist.db");
    std::unique_ptr<test::PlaylistQuery> data;
    // Owned by data's form, so it dangles once data is reset.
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
    // Focusing selected the placeholder, so the first letter replaces "(memo)" and the others
    // follow it.
    window->Type("New");
    EXPECT_EQ(Query().State(), TDataSetState::dsInsert);
    EXPECT_EQ(Shown(), "New");
    Leave();
    EXPECT_EQ(Title(), "New");
    Query().Post();
    EXPECT_EQ(FileTitle(0), "<no row>");
    // Reads the table's first row without naming a PLID, since the test does not set the key of
    // the new row.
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
    // Eight characters in ten bytes: each \xC3\xA9 is one letter and is sent as one key.
    window->Type("It's \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(Query().State(), TDataSetState::dsEdit);
    EXPECT_TRUE(edit->Modified());
    EXPECT_EQ(Title(), "Title 1") << "nothing written on a keystroke";
    Leave();
    EXPECT_EQ(Title(), "It's \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(Shown(), "(MEMO)") << "the box shows the placeholder again";
    EXPECT_EQ(Query().State(), TDataSetState::dsEdit) << "leaving does not post";
    EXPECT_EQ(FileTitle(1), "Title 1");
    // Moving off the row posts the pending edit, so the file changes only here.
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
    // With the row already in edit state, a box that wrote on every leave would put "(MEMO)" into
    // the title.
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
    // End drops the selection and puts the cursor after the last character. Without it BackSpace
    // would delete the whole selected placeholder and not just the ")".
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
    // Tries both an insertion and a deletion; neither may alter the box or start an edit.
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
    // Leaving after Escape must write neither "Second" nor the reloaded placeholder, so the field
    // keeps "First".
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
    // Cancel also discards the NULL set above, so the row is back to "Title 1" and the placeholder
    // is upper case again.
    Query().Cancel();
    EXPECT_EQ(Shown(), "(MEMO)");
    EXPECT_FALSE(edit->Modified());
}

TEST_F(DBEditTest, LeavingTheWindowWritesLikeLeavingTheBox)
{
    Build(2);
    Focus();
    window->Type("Away");
    // The entry stays the window's focus widget while the window is inactive, so activating the
    // window again gives it the focus and selects its text.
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
    // The hook runs within ShowErrorMessage, so the window loses the focus just as in the previous
    // test, but while the program's own box is up. That is the difference that must keep the text
    // from being written.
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

// Lets gtest print a case by its name, not by a text of up to 100,000 bytes.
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
        // The clipboard text arrives through the event loop, after the signal has returned. The
        // loop waits until a message is recorded or the text changes, and gives up after 200
        // rounds of 10 ms, about two seconds.
        for (int i = 0; i < 200 && shown.empty() && Shown() == "(MEMO)"; ++i) {
            Pump();
            g_usleep(10000);
        }
    } else {
        // The insert position counts characters while the length passed with the text counts
        // bytes. "(MEMO)" gives position 6, its end.
        gint position = static_cast<gint>(g_utf8_strlen(Shown().c_str(), -1));
        gtk_editable_insert_text(GTK_EDITABLE(Entry()), c.text.data(), static_cast<gint>(c.text.size()),
                                 &position);
        Pump();
    }
    const std::string expected = c.paste ? c.text : "(MEMO)" + c.text;
    if (c.fits) {
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(Shown().size(), expected.size());
        // Compared inside EXPECT_TRUE so that a failure does not print two texts of some 65,000
        // bytes; the size check above gives the useful number.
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
        // Refused text must not even start an edit.
        EXPECT_EQ(Query().State(), TDataSetState::dsBrowse);
        EXPECT_FALSE(edit->Modified());
    }
    // Leaving and moving on would write and post whatever the box holds as changed, so a shortened
    // text would turn up in the file here.
    Leave();
    Query().Next();
    const std::string stored = FileTitle(1);
    EXPECT_EQ(stored.size(), c.fits ? expected.size() : std::string("Title 1").size());
    EXPECT_TRUE(stored == (c.fits ? expected : "Title 1")) << "never stored cut";
}

const std::string kA = "a";
const std::string kUmlaut = "\xC3\xA4";  // two bytes

// The limit counts bytes. 32,767 two-byte letters make 65,534 and fit, while 32,768 make 65,536
// and do not. Inserted text shares the box with the six bytes of "(MEMO)": 65,528 + 6 is just
// 65,534, and one more is too long.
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

// Ties kEntryMaxTextBytes to what GTK really does: one byte more is cut off silently, which is why
// the box has to refuse such text itself.
TEST(EntryText, GtkEntryHoldsExactlyTheLimitAndCutsBeyondIt)
{
    if (!test::HaveDisplay())
        GTEST_SKIP() << "no X display";
    GtkWidget* entry = gtk_entry_new();
    // A new widget has a floating reference and this one gets no container, so the test takes
    // ownership here and releases it with the unref after the destroy.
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
