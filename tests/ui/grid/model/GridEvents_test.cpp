// What the grid controller tells its view, step by step: the events each
// user step emits, in order, between the hold and the release of the step's
// notices. Runs without a display, on a real playlist file read back after.
#include "ui/grid/model/GridFixture.h"

#include <gtest/gtest.h>

namespace pe {
namespace {

using test::GridFixture;

struct EventCase {
    const char* name;
    int rows;
    std::vector<std::string> setup;  // steps before the one watched
    std::vector<std::string> steps;  // the steps watched
    std::vector<std::string> events;
    std::string plids;  // the file's PLIDs afterwards, in order; empty: not compared
};

void PrintTo(const EventCase& c, std::ostream* os)
{
    *os << c.name;
}

class GridEvents : public ::testing::TestWithParam<EventCase> {};

TEST_P(GridEvents, EachStepTellsWhatHappenedOnce)
{
    const EventCase& c = GetParam();
    GridFixture f(c.rows);
    for (const std::string& step : c.setup)
        f.Step(step);
    f.view.events.clear();
    for (const std::string& step : c.steps)
        f.Step(step);
    EXPECT_EQ(f.view.events, c.events);
    EXPECT_TRUE(f.errors.empty()) << f.errors.front();
    if (!c.plids.empty()) {
        std::string plids;
        for (const auto& row : test::QuerySql(f.dbPath, "SELECT PLID FROM PLIst ORDER BY PLID"))
            plids += test::Concat({plids.empty() ? "" : ",", row[0].value_or("null")});
        EXPECT_EQ(plids, c.plids);
    }
}

// Events of a step: "[" and "]" hold and release its notices.
const EventCase kEventCases[] = {
    {"Down moves the cursor", 3, {}, {"Down"}, {"[", "cursor 0,0>1,0", "]"}, "1,2,3"},
    // The row's values change only when a value shown changes, never by a
    // move along the row, and a value set to what the row showed is none.
    {"Right moves along the row", 3, {}, {"Right"}, {"[", "cursor 0,0>0,1", "]"}, ""},
    {"Enter writes the typed PLID: the row changed",
     3,
     {"Down", "9"},
     {"Enter"},
     {"[", "editor closed", "cursor 1,0>1,1", "changed 1:0", "]"},
     ""},
    {"A title the row shows the same is no change", 3, {}, {"title:New"}, {"state 0 edit"}, ""},
    {"A PLID set by another control changes the row", 3, {}, {"plid:7"}, {"state 0 edit", "changed 0:0"}, ""},
    {"The same PLID set again is no change", 3, {"plid:7"}, {"plid:7"}, {}, ""},
    // A changed cell editor left by a move: its text is written into the
    // row, the row into the file, and only then does the cursor move.
    {"Up out of a changed PLID",
     3,
     {"Down", "9"},
     {"Up"},
     {"[", "editor closed", "written 1", "state 1 browse", "cursor 1,0>0,0", "]"},
     "1,3,9"},
    {"Down out of a changed PLID",
     3,
     {"9"},
     {"Down"},
     {"[", "editor closed", "written 0", "state 0 browse", "cursor 0,0>1,0", "]"},
     "2,3,9"},
    {"Page Down out of a changed PLID",
     6,
     {"9"},
     {"PgDn"},
     {"[", "editor closed", "written 0", "state 0 browse", "cursor 0,0>4,0", "]"},
     "2,3,4,5,6,9"},
    {"The wheel out of a changed PLID",
     6,
     {"9"},
     {"wheel:1"},
     {"[", "editor closed", "written 0", "state 0 browse", "cursor 0,0>1,0", "]"},
     "2,3,4,5,6,9"},
    // Enter closes the editor, writing its text into the field: the row is
    // changed but not yet written.
    {"Ctrl+End out of a changed row",
     6,
     {"9", "Enter"},
     {"C-End"},
     {"[", "written 0", "state 0 browse", "cursor 0,1>5,1", "]"},
     "2,3,4,5,6,9"},
    {"Insert out of a typed new row: written, and another new row",
     3,
     {"C-End", "Ins", "7", "7"},
     {"Ins"},
     {"[", "editor closed", "written 2", "state 2 browse", "inserted 2+1", "cursor 3,0>2,0", "state 2 insert",
      "]"},
     "1,2,3,77"},
    // The second Insert drops the untouched new row and makes another.
    {"Insert twice, type, Up: the new row is written",
     3,
     {"C-End", "Ins"},
     {"Ins", "7", "7", "Up"},
     {"[",
      "removed 2+1",
      "cancelled 2",
      "cursor -1,0>2,0",
      "state 2 browse",
      "inserted 2+1",
      "cursor 3,0>2,0",
      "state 2 insert",
      "]",
      "[",
      "editor opened 2,0",
      "]",
      "[",
      "]",
      "[",
      "editor closed",
      "written 2",
      "state 2 browse",
      "cursor 2,0>1,0",
      "]"},
     "1,2,3,77"},
    {"A title typed in the edit box is written by a move",
     3,
     {"title:New"},
     {"Down"},
     {"[", "written 0", "state 0 browse", "cursor 0,0>1,0", "]"},
     "1,2,3"},
    {"Escape drops a changed row: cancelled, never written",
     3,
     {"Right", "F2", "BS", "Esc"},
     {"Esc"},
     {"[", "cancelled 0", "state 0 browse", "]"},
     "1,2,3"},
    {"Escape drops a new row: removed and cancelled",
     3,
     {"Ins"},
     {"Esc"},
     {"[", "removed 0+1", "cancelled 0", "cursor -1,0>0,0", "state 0 browse", "]"},
     "1,2,3"},
    {"Down on the last row appends a new row",
     3,
     {"C-End"},
     {"Down"},
     {"[", "inserted 3+1", "cursor 2,0>3,0", "state 3 insert", "]"},
     "1,2,3"},
    {"Up from an untouched new row drops it",
     3,
     {"C-End", "Down"},
     {"Up"},
     {"[", "removed 3+1", "cancelled 3", "cursor -1,0>2,0", "state 2 browse", "]"},
     "1,2,3"},
    {"A deleted row is removed", 3, {"Down"}, {"C-Del"}, {"[", "removed 1+1", "cursor -1,0>1,0", "]"}, "1,3"},
    {"Enter opens the editor, Enter closes it and steps on",
     3,
     {},
     {"Enter", "Enter"},
     {"[", "editor opened 0,0", "]", "[", "editor closed", "cursor 0,0>0,1", "]"},
     "1,2,3"},
    {"F2 opens the editor", 3, {}, {"F2"}, {"[", "editor opened 0,0", "]"}, ""},
    {"A typed character edits the row and opens the editor",
     3,
     {},
     {"5"},
     {"[", "state 0 edit", "editor opened 0,0", "]"},
     ""},
    {"A click on the current cell opens its editor on release",
     3,
     {},
     {"click:0,0"},
     {"[", "]", "[", "editor opened 0,0", "]"},
     ""},
    {"A click on another row moves there",
     3,
     {},
     {"click:2,1"},
     {"[", "cursor 0,0>2,0", "cursor 2,0>2,1", "]", "[", "]"},
     ""},
    {"A scroll-bar move moves the cursor", 6, {}, {"vscroll:4"}, {"[", "cursor 0,0>4,0", "]"}, ""},
    // What the query does when another control acts on it is told as the
    // query did it: a changed row dropped is cancelled, never written.
    {"A changed row dropped by another control is cancelled",
     3,
     {"Down", "9", "Enter"},
     {"query:cancel"},
     {"cancelled 1", "state 1 browse", "changed 1:0"},
     "1,2,3"},
    {"A changed row posted by another control is written",
     3,
     {"Down", "9", "Enter"},
     {"query:post"},
     {"written 1", "state 1 browse"},
     "1,3,9"},
    {"A new row dropped by another control is removed",
     3,
     {"Ins"},
     {"query:cancel"},
     {"removed 0+1", "cancelled 0", "cursor -1,0>0,0", "state 0 browse"},
     "1,2,3"},
    {"A row deleted by another control is removed",
     3,
     {"Down"},
     {"query:delete"},
     {"removed 1+1", "cursor -1,0>1,0"},
     "1,3"},
    {"A row appended by another control is inserted at the end",
     3,
     {},
     {"query:append"},
     {"inserted 3+1", "cursor 0,0>3,0", "state 3 insert"},
     "1,2,3"},
    {"Closing and opening again replaces every row",
     3,
     {"Down"},
     {"query:close", "query:open"},
     {"removed 0+3 file", "state -1 none", "inserted 0+3 file", "cursor -1,0>0,0", "state 0 browse"},
     "1,2,3"},
};

INSTANTIATE_TEST_SUITE_P(Steps, GridEvents, ::testing::ValuesIn(kEventCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// Who hears the grid is a list the controller keeps: every listener hears
// the same events, in order; one removed hears no more, and one removed by
// another while the same event is told is not told it.
struct Recorder : GridListener {
    void GridChanged(const GridEvent& event) noexcept override
    {
        events.push_back(Describe(event));
        if (drop) {
            grid->RemoveListener(drop);
            drop = nullptr;
        }
    }
    std::vector<std::string> events;
    GridController* grid = nullptr;
    GridListener* drop = nullptr;  // removed when this one first hears
};

TEST(GridListeners, EachHearsTheEventsUntilRemoved)
{
    GridFixture f(3);
    Recorder first, second;
    f.grid.AddListener(&first);
    f.grid.AddListener(&second);
    f.view.events.clear();
    f.Step("Down");
    f.Step("plid:7");
    const std::vector<std::string> told{"cursor 0,0>1,0", "state 1 edit", "changed 1:0"};
    EXPECT_EQ(first.events, told);
    EXPECT_EQ(second.events, told);
    f.grid.RemoveListener(&second);
    f.Step("Up");
    EXPECT_EQ(second.events, told);
    EXPECT_EQ(first.events.back(), "cursor 1,0>0,0");

    // first, told before second, removes it: second does not hear that event.
    f.grid.AddListener(&second);
    first.grid = &f.grid;
    first.drop = &second;
    second.events.clear();
    f.Step("Down");
    EXPECT_EQ(second.events, std::vector<std::string>{});
    EXPECT_EQ(first.events.back(), "cursor 0,0>1,0");
    f.grid.RemoveListener(&first);
    EXPECT_TRUE(f.errors.empty()) << f.errors.front();
}

// A list kept only from the row notices the dataset gives its links: each
// notice is applied the moment it is told, taking the values of rows that
// come from the dataset as it stands then. After every step the list must
// be the rows the dataset shows.
class ReplayLink : public TDataLink {
public:
    std::vector<std::string> rows;
    std::vector<std::string> faults;  // notices that did not fit the list

    // A new row not yet written is "new", whatever is typed into it.
    std::string Plid(int row) const
    {
        if (DataSet()->State() == TDataSetState::dsInsert && row == DataSet()->CurrentRow())
            return "new";
        const CellView v = DataSet()->CellOfRow(row, DataSet()->FieldByName("PLID")->ColumnIndex());
        return v.IsNull() ? "new" : std::to_string(v.integer);
    }
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> shown;
        for (int r = 0; r < DataSet()->RowsInMemory(); ++r)
            shown.push_back(Plid(r));
        return shown;
    }
    void Take() { rows = Shown(); }

    void RowsChanged(TRowsChange change, int at, int count) noexcept override
    {
        const int size = static_cast<int>(rows.size());
        auto add = [&](int n) {
            if (at > size) {
                faults.push_back("added at " + std::to_string(at) + " of " + std::to_string(size));
                return;
            }
            for (int i = 0; i < n; ++i)
                rows.insert(rows.begin() + at + i, Plid(at + i));
        };
        auto remove = [&](int n) {
            if (at + n > size) {
                faults.push_back("removed at " + std::to_string(at) + " of " + std::to_string(size));
                return;
            }
            rows.erase(rows.begin() + at, rows.begin() + at + n);
        };
        switch (change) {
        case TRowsChange::rcRead:
        case TRowsChange::rcFileInserted:
            add(count);
            break;
        case TRowsChange::rcInserted:
            add(1);
            break;
        case TRowsChange::rcCancelled:
            remove(count);
            break;
        case TRowsChange::rcDeleted:
        case TRowsChange::rcFileRemoved:
            remove(count);
            break;
        case TRowsChange::rcPosted:
            if (at >= 0 && at < size)
                rows[static_cast<std::size_t>(at)] = Plid(at);
            break;
        case TRowsChange::rcFileChanged:
            for (int i = 0; i < count && at + i < size; ++i)
                rows[static_cast<std::size_t>(at + i)] = Plid(at + i);
            break;
        }
    }
};

struct ReplayCase {
    const char* name;
    int rows;
    const char* schema;  // extra SQL run on the file before the query opens
    std::vector<std::string> steps;
};

void PrintTo(const ReplayCase& c, std::ostream* os)
{
    *os << c.name;
}

class NoticeReplay : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(NoticeReplay, NoticesReplayedOnAListGiveTheRowsShownAfterEveryStep)
{
    const ReplayCase& c = GetParam();
    GridFixture f(c.rows);
    if (*c.schema) {
        f.DataSet().Close();  // ends the query's read, which would hold the file
        test::ExecSql(f.dbPath, c.schema);
        f.DataSet().Open();
    }
    ReplayLink replay;
    replay.SetDataSource(f.data->source);
    replay.Take();
    for (const std::string& step : c.steps) {
        SCOPED_TRACE(step);
        f.Step(step);
        EXPECT_EQ(replay.faults, std::vector<std::string>{});
        EXPECT_EQ(replay.rows, replay.Shown());
        replay.faults.clear();
    }
    EXPECT_TRUE(f.errors.empty()) << f.errors.front();
    replay.SetDataSource(nullptr);
}

const ReplayCase kReplayCases[] = {
    // The rows read while the cancel refreshes the record window come
    // after the new row's removal.
    {"Insert, the grid made taller by one row, Escape", 20, "", {"Ins", "size:600,216", "Esc"}},
    {"Insert, the grid made much taller, Escape", 20, "", {"Ins", "size:600,400", "Esc"}},
    {"Insert at the top, type, the grid made taller, Up", 20, "", {"Ins", "9", "9", "size:600,216", "Up"}},
    {"Append, the grid made taller, Escape", 20, "", {"C-End", "Ins", "size:600,400", "Esc"}},
    {"Delete, the grid made taller", 20, "", {"Down", "C-Del", "size:600,400", "Down"}},
    // A write whose trigger removes and changes other rows.
    {"A trigger removes and changes rows",
     12,
     "CREATE TRIGGER t AFTER UPDATE OF PLID ON PLIst BEGIN DELETE FROM PLIst WHERE PLID IN (3, 4);"
     "UPDATE PLIst SET PLID = 40 WHERE PLID = 11; END;",
     {"Down", "9", "9", "Down", "size:600,400", "Up"}},
};

INSTANTIATE_TEST_SUITE_P(Steps, NoticeReplay, ::testing::ValuesIn(kReplayCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace pe
