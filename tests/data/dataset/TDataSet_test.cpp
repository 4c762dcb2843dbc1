/*
 * Drives a dataset through the query ZQuery1 on small playlist files and checks its cursor, its
 * edit buffer and the notices it sends to attached links. Rows are read on demand: opening fetches
 * the first ten, and moves, appends and posts fetch more, so many expected numbers depend on how
 * far reading has got. Edits collect in a buffer for the current row until a post writes them or a
 * cancel drops them, and leaving a row does one or the other. A recording link notes what it hears
 * as text, which lets the tests compare the exact order of events.
 */
#include "data/dataset/TDataSet.h"

#include "data/PlaylistQueryFixture.h"
#include "data/base/Exceptions.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pe {
namespace {

using test::CreatePlaylist;
using test::PlaylistQuery;
using test::RecordingLink;
using test::TempDir;
using Events = std::vector<std::string>;

class TDataSetTest : public ::testing::Test {
protected:
    // Must stay above path, whose initializer uses it; members are built in the order they are
    // declared. Each test gets its own fixture object and so its own empty directory.
    TempDir dir;
    std::string path = dir.File("playlist.db");
};

// MoveBy returns the steps really made, with their sign, not the steps asked for. From row 13 a
// move by 100 gives 12 and ends on row 25, and from there -30 gives -24 and ends on row 1.
TEST_F(TDataSetTest, CursorMovesAndTheEndsOfTheData)
{
    CreatePlaylist(path, 25);
    PlaylistQuery q(path);
    TDataSet& d = *q.query;
    EXPECT_TRUE(d.Bof());
    EXPECT_FALSE(d.Eof());

    d.Next();
    EXPECT_EQ(d.RecNo(), 2);
    EXPECT_FALSE(d.Bof());
    d.Prior();
    d.Prior();  // at the first row: stays, Bof
    EXPECT_EQ(d.RecNo(), 1);
    EXPECT_TRUE(d.Bof());

    EXPECT_EQ(d.MoveBy(12), 12);  // beyond the rows read so far
    EXPECT_EQ(d.RecNo(), 13);
    EXPECT_EQ(q.Text("PLID"), "13");
    EXPECT_EQ(d.MoveBy(100), 12);  // stops at the last row
    EXPECT_TRUE(d.Eof());
    EXPECT_EQ(d.RecNo(), 25);
    d.Next();  // nothing after the last row
    EXPECT_EQ(d.RecNo(), 25);
    EXPECT_TRUE(d.Eof());
    EXPECT_EQ(d.MoveBy(-30), -24);
    EXPECT_TRUE(d.Bof());

    d.Last();
    EXPECT_EQ(q.Text("ATitel"), "Title 25");
    EXPECT_TRUE(d.Eof());
    d.First();
    // CurrentRow counts from 0, RecNo from 1.
    EXPECT_EQ(d.CurrentRow(), 0);
    EXPECT_TRUE(d.Bof());
}

TEST_F(TDataSetTest, RecordNumberReadsUpToThatRow)
{
    CreatePlaylist(path, 25);
    PlaylistQuery q(path);
    q.query->SetRecNo(17);
    EXPECT_EQ(q.Text("PLID"), "17");
    // Reading stops at the row asked for: ten rows came with opening and seven more with this
    // move, so the end of the data is not yet known.
    EXPECT_EQ(q.query->RowsInMemory(), 17);
    EXPECT_FALSE(q.query->AllRowsRead());
    q.query->SetRecNo(99);  // beyond the end: the last row
    EXPECT_EQ(q.Text("PLID"), "25");
}

TEST_F(TDataSetTest, BookmarksFindTheirRowAfterRowsAreAddedBefore)
{
    CreatePlaylist(path, 5);
    PlaylistQuery q(path);
    q.query->SetRecNo(3);
    const TDataSet::Bookmark mark = q.query->GetBookmark();
    q.query->First();
    q.query->Insert();
    q.Field("ATitel").SetAsString("new first");
    q.query->Post();
    q.query->Last();
    // The bookmark stands for the row, not its number. The inserted row pushes the third row to
    // number 4, yet the bookmark still leads to PLID 3.
    q.query->GotoBookmark(mark);
    EXPECT_EQ(q.Text("PLID"), "3");
    EXPECT_EQ(q.query->RecNo(), 4);
    EXPECT_THROW(q.query->GotoBookmark(12345), EDatabaseError);
}

// The window covers ten rows and shifts just far enough to keep the cursor inside. Row index 9
// still fits a window starting at 0, index 10 moves the start to 1, and the last of 25 rows, index
// 24, moves it to 24 - 9 = 15.
TEST_F(TDataSetTest, RecordWindowFollowsTheCursor)
{
    CreatePlaylist(path, 25);
    PlaylistQuery q(path);
    TDataSet& d = *q.query;
    EXPECT_EQ(d.WindowFirst(), 0);
    d.MoveBy(9);  // the last buffer of the window
    EXPECT_EQ(d.WindowFirst(), 0);
    EXPECT_EQ(d.RowsInMemory(), 10);
    d.Next();  // one row past the window: it shifts by one, one row is read
    EXPECT_EQ(d.WindowFirst(), 1);
    EXPECT_EQ(d.RowsInMemory(), 11);
    d.MoveBy(-10);
    EXPECT_EQ(d.WindowFirst(), 0);
    d.Last();
    EXPECT_EQ(d.WindowFirst(), 15);
}

// DisplayTextOfRow takes a row index from 0. The current row is answered from the edit buffer and
// the others from the rows read, and an index outside the rows gives an empty text instead of an
// error.
TEST_F(TDataSetTest, EditedValuesShowInTheirRowOnly)
{
    CreatePlaylist(path, 3);
    PlaylistQuery q(path);
    q.query->Next();
    q.query->Edit();
    q.Field("PLID").SetAsString("");
    TField& plid = q.Field("PLID");
    EXPECT_EQ(plid.DisplayTextOfRow(0), "1");
    EXPECT_EQ(plid.DisplayTextOfRow(1), "");  // the edit buffer
    EXPECT_EQ(plid.DisplayTextOfRow(2), "3");
    EXPECT_EQ(plid.DisplayTextOfRow(3), "");  // no such row
    EXPECT_EQ(plid.DisplayTextOfRow(-1), "");
    q.query->Cancel();

    // The cancel before this has restored PLID 2. The new row takes index 1 and pushes the old
    // rows down, so the keys read 1, 77, 2, 3 although nothing has been posted.
    q.query->Insert();  // before row 1
    q.Field("PLID").SetAsLargeInt(77);
    EXPECT_EQ(q.query->RowsInMemory(), 4);
    EXPECT_EQ(plid.DisplayTextOfRow(0), "1");
    EXPECT_EQ(plid.DisplayTextOfRow(1), "77");
    EXPECT_EQ(plid.DisplayTextOfRow(2), "2");
    EXPECT_EQ(plid.DisplayTextOfRow(3), "3");
    // A memo field shows a marker in place of its text: lower case when it is empty, as in the new
    // row, and upper case when it holds something.
    EXPECT_EQ(q.Field("ATitel").DisplayTextOfRow(1), "(memo)");
    EXPECT_EQ(q.Field("ATitel").DisplayTextOfRow(2), "(MEMO)");
}

TEST_F(TDataSetTest, LinksHearOpeningMovesAndChanges)
{
    CreatePlaylist(path, 5);
    PlaylistQuery q(path, false);
    RecordingLink link;
    link.SetDataSource(q.source);
    // Attaching the link may already have caused events, so they are cleared and the first list
    // starts with Open. With five rows, opening reads the whole table, and no notices of further
    // reads mix into the lists below.
    link.events.clear();

    q.query->Open();
    EXPECT_EQ(link.events, (Events{"ActiveChanged", "DataSetChanged"}));
    link.events.clear();

    q.query->MoveBy(2);
    // UpdateData comes before the move, the edit and the post, which gives a control the chance to
    // hand over what was typed while its row is still current.
    EXPECT_EQ(link.events, (Events{"UpdateData", "Scrolled 2"}));
    link.events.clear();

    q.query->Edit();
    EXPECT_EQ(link.events, (Events{"UpdateData", "EditingChanged"}));
    link.events.clear();

    q.Field("ATitel").SetAsString("changed in the grid");
    EXPECT_EQ(link.events, (Events{"RecordChanged ATitel"}));
    link.events.clear();

    q.query->Post();
    EXPECT_EQ(link.events, (Events{"UpdateData", "posted 2", "DataSetChanged", "EditingChanged"}));
    link.events.clear();

    q.query->Close();
    EXPECT_EQ(link.events, (Events{"ActiveChanged"}));
}

// What the links hear of the rows: each change where it happened, in
// order, rows read on the way included. 25 rows; opening reads the first 10
// (the record window); a step is an operation of the dataset.
struct RowsCase {
    const char* name;
    std::vector<std::string> steps;
    Events rows;  // the links' row notices, nothing else
};

// GoogleTest finds this overload by the argument's type and prints the case name on failure, where
// it would otherwise dump the bytes of the struct.
void PrintTo(const RowsCase& c, std::ostream* os)
{
    *os << c.name;
}

class LinksHearRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(LinksHearRows, WhereEachChangeHappened)
{
    const RowsCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.File("playlist.db");
    CreatePlaylist(path, 25);
    // Opened only after the link is attached, so that the link hears the opening too; the first
    // case relies on this to show that opening sends no read notice.
    PlaylistQuery q(path, false);
    RecordingLink link;
    link.SetDataSource(q.source);
    q.query->Open();
    TDataSet& d = *q.query;
    for (const std::string& step : c.steps) {
        if (step == "Next")
            d.Next();
        else if (step == "MoveBy 12")
            d.MoveBy(12);
        else if (step == "Edit")
            d.Edit();
        else if (step == "Insert")
            d.Insert();
        else if (step == "Append")
            d.Append();
        else if (step == "set")
            q.Field("ATitel").SetAsString("typed");
        else if (step == "Post")
            d.Post();
        else if (step == "Cancel")
            d.Cancel();
        else if (step == "Delete")
            d.Delete();
        else if (step == "Close")
            d.Close();
        else
            FAIL() << "unknown step " << step;
    }
    Events rows;
    for (const std::string& event : link.events) {
        static const char* const kinds[] = {"read ", "inserted ", "posted ", "cancelled ", "deleted "};
        for (const char* kind : kinds) {
            // Keeps the events that start with one of the kinds. The other events, such as
            // UpdateData, are covered by the test above and would only clutter the lists.
            if (event.rfind(kind, 0) == 0)
                rows.push_back(event);
        }
    }
    EXPECT_EQ(rows, c.rows);
}

// Indexes count from 0, and "read 10+3" means three rows from index 10 on: a move by 12 needs 13
// rows and ten were there. After an insert, eleven rows are in memory, so the remaining 15 start
// at index 11. Appending, deleting and posting read the rest first, so the notices about the row
// itself come after the read. "new" marks a cancelled row that was never posted and so disappears;
// without it the row stays and only its changes are dropped.
const RowsCase kRowsCases[] = {
    {"Opening and closing are no reads", {"Close"}, {}},
    {"Rows read by a move", {"MoveBy 12"}, {"read 10+3"}},
    {"A new row posted: the rest is read below it first",
     {"Next", "Insert", "set", "Post"},
     {"inserted 1", "read 11+15", "posted 1"}},
    {"Appending reads every row first",
     {"Append", "Cancel"},
     {"read 10+15", "inserted 25", "cancelled 25 new"}},
    {"A changed row dropped", {"Next", "Edit", "set", "Cancel"}, {"cancelled 1"}},
    {"An untouched row left by a move is dropped", {"Edit", "Next"}, {"cancelled 0"}},
    {"A changed row left by a move is posted", {"Edit", "set", "Next"}, {"read 10+15", "posted 0"}},
    {"A deleted row", {"Next", "Delete"}, {"read 10+15", "deleted 1"}},
    {"Deleting a new row drops it", {"Insert", "Delete"}, {"inserted 0", "cancelled 0 new"}},
};

// Test names may hold only letters, digits and underscores, so the sentences in name cannot serve
// and the index is used, from case0 on.
INSTANTIATE_TEST_SUITE_P(Cases, LinksHearRows, ::testing::ValuesIn(kRowsCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(TDataSetTest, PendingValuesAreGatheredBeforeTheMoveDecidesToPost)
{
    CreatePlaylist(path, 3);
    PlaylistQuery q(path);
    RecordingLink link;
    link.SetDataSource(q.source);
    // The edit box: edit state entered, the typed title still in the control.
    ASSERT_TRUE(link.Edit());
    EXPECT_FALSE(q.query->Modified());
    // The title exists only in the link so far. If the move looked for changes before asking the
    // links, it would find none, drop the edit as it does for an untouched row, and lose the typed
    // title.
    link.pendingField = &q.Field("ATitel");
    link.pendingText = "typed title";

    q.query->Next();  // CheckBrowseMode takes the title, finds it changed, posts
    EXPECT_EQ(q.query->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(q.query->RecNo(), 2);
    EXPECT_EQ(test::QuerySql(path, "SELECT ATitel FROM PLIst WHERE PLID = 1")[0][0],
              test::Cell("typed title"));
}

// A read-only link refuses quietly and leaves the dataset browsing. With a read-only dataset the
// link again returns false, but calling Edit on the dataset itself throws.
TEST_F(TDataSetTest, LinkEditFollowsAutoEditAndReadOnly)
{
    CreatePlaylist(path, 1);
    PlaylistQuery q(path);
    RecordingLink link;
    link.SetDataSource(q.source);
    link.SetReadOnly(true);
    EXPECT_FALSE(link.Edit());
    EXPECT_EQ(q.query->State(), TDataSetState::dsBrowse);
    link.SetReadOnly(false);
    q.query->SetReadOnly(true);  // closes the query
    q.query->Open();
    EXPECT_FALSE(q.query->CanModify());
    EXPECT_FALSE(link.Edit());
    EXPECT_THROW(q.query->Edit(), EDatabaseError);
    q.query->SetReadOnly(false);
    q.query->Open();
    EXPECT_TRUE(link.Edit());
    EXPECT_TRUE(link.Editing());
    EXPECT_EQ(q.query->State(), TDataSetState::dsEdit);
}

TEST_F(TDataSetTest, DataSourceFindsItsDataSetWhenReferencesAreResolved)
{
    CreatePlaylist(path, 1);
    PlaylistQuery q(path);
    auto* source = new TDataSource(q.form.get());
    LoadContext context;
    PropValue name;
    name.kind = PropValue::Kind::Identifier;
    name.text = "ZQuery1";
    source->SetProperty("DataSet", name, context);
    // Setting the property only records the name, and the pointer stays null until
    // ResolveReferences looks it up in the form. A form can therefore name a dataset that is
    // loaded after the source.
    EXPECT_EQ(source->DataSet(), nullptr);
    context.ResolveReferences(*q.form);
    EXPECT_EQ(source->DataSet(), q.query);
    EXPECT_TRUE(source->AutoEdit());
    source->Edit();
    EXPECT_EQ(q.query->State(), TDataSetState::dsEdit);
}

TEST_F(TDataSetTest, ClosedDataSetRefusesMovesAndCountsNothing)
{
    CreatePlaylist(path, 2);
    PlaylistQuery q(path, false);
    EXPECT_EQ(q.query->RecordCount(), 0);
    EXPECT_EQ(q.query->RecNo(), 0);
    EXPECT_TRUE(q.query->IsEmpty());
    EXPECT_THROW(q.query->Next(), EDatabaseError);
    EXPECT_THROW(q.query->Edit(), EDatabaseError);
    // The fields exist while the dataset is closed and then show the marker of an empty memo.
    EXPECT_EQ(q.Field("ATitel").DisplayText(), "(memo)");
}

TEST_F(TDataSetTest, FieldsAreFoundByNameWithoutRegardToCase)
{
    CreatePlaylist(path, 1);
    PlaylistQuery q(path);
    // Compares addresses: another spelling must lead to the same field object, not to an equal
    // one.
    EXPECT_EQ(q.query->FindField("atitel"), &q.Field("ATitel"));
    EXPECT_EQ(q.query->FindField("nothing"), nullptr);
    try {
        q.query->FieldByName("nothing");
        // Reached only when nothing was thrown. FieldByName reports an unknown name by an
        // exception, where FindField returns null.
        FAIL();
    } catch (const EDatabaseError& error) {
        EXPECT_EQ(error.Message(), "ZQuery1 : Field not found : \"nothing\"");
    }
}

}  // namespace
}  // namespace pe
