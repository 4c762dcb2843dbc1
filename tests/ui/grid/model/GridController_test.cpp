// The grid's behaviour without a display: keys, mouse, cell editor and the
// delete confirmation, driven against a real ZQuery1 on a temporary playlist
// file, checked by reading the file back.
#include "ui/grid/model/GridFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>

namespace pe {
namespace {

using test::GridFixture;
using test::PlaylistFieldNames;
using test::PlaylistQuery;
using test::TempDir;

// Used by the 20-row cases, which test movement, and by two cases whose new row is checked through
// a "file:" entry in the checks instead.
const char* const kAnyFile = "*";  // the file is not compared
// Rows are split by ';' and hold columns 0 to 3 (PLID, title, path and a memo left null), with a
// null written as "null". Expected strings list rows by title, not by PLID, nulls first: a new row
// 77 without a title stands ahead of row 1, and row 1 renamed to "Wheeled" moves behind "Title 3".
const char* const kThreeRows =
    "1,Title 1,/music/1.mp3,null;2,Title 2,/music/2.mp3,null;3,Title 3,/music/3.mp3,null";

// One scripted session: the starting table, the steps to play, and what must hold once the last
// step is done. Nothing is checked between steps, so a case that needs an intermediate result has
// to be split into shorter cases.
struct GridCase {
    // Doubles as the googletest parameter name, so it must be unique within its table and consist
    // of letters, digits and underscores.
    const char* name;
    // Size of the table before the first step. PLIDs start at 1 while grid rows start at 0, so
    // PLID 2 is at row 1 in a fresh table.
    int rows;
    // Played in order on one fixture. A step is either a key, with "C-" for Ctrl and "S-" for
    // Shift, or an action with an argument after a colon, such as "click:2,3" for row 2, column 3.
    std::vector<std::string> steps;
    TDataSetState state;
    // Zero-based position as shown in the grid, counting an unposted new row: appending to three
    // rows gives 3. It is -1 when the table is empty and no new row has been started.
    int row;
    // Zero-based. With the fixture's eleven columns, End leads to 10.
    int column;
    bool editorOpen;
    // Holds what was really written. A case that ends in dsEdit or dsInsert therefore still
    // expects the old rows here, and its pending value goes into the checks.
    std::string file;    // the file's rows afterwards
    // Entries are key=value pairs split by ';', so a value can't contain a semicolon. A key that
    // the test body doesn't recognise is taken as a field name and compared with the current
    // record, including a value not yet posted.
    std::string checks;  // further checks: "editor=5;PLID=8;clipboard=1;leaves=forward;confirm=0;errors=1"
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GridCase. Without it a failing case would be printed as a dump of the struct's bytes instead of
// its name.
void PrintTo(const GridCase& c, std::ostream* os)
{
    *os << c.name;
}

// Carries no state of its own: the test body builds a new GridFixture for each case, so cases
// can't influence one another and may run in any order.
class GridCases : public ::testing::TestWithParam<GridCase> {};

// Plays the steps, then compares the data set, the grid, the view and finally the file. The
// in-memory checks use EXPECT so that one run reports all the differences of a case together.
TEST_P(GridCases, StepsLeaveGridDataSetAndFileAsExpected)
{
    const GridCase& c = GetParam();
    GridFixture f(c.rows);
    for (const std::string& step : c.steps)
        f.Step(step);

    EXPECT_EQ(f.DataSet().State(), c.state);
    EXPECT_EQ(f.grid.CurrentRow(), c.row);
    EXPECT_EQ(f.grid.CurrentColumn(), c.column);
    EXPECT_EQ(f.grid.EditorOpen(), c.editorOpen);
    // The grid's own flag and what the view was told are separate values. Comparing both catches
    // an editor that is closed in the model but left on the screen, or the reverse.
    EXPECT_EQ(f.view.editorShown, c.editorOpen) << "the view follows the editor state";
    // Starts at zero, so a case that doesn't mention errors fails if the grid reports one. The
    // comparison waits until after the loop because the "errors" entry may stand anywhere in the
    // list.
    int expectedErrors = 0;
    // An empty list makes the first getline fail, so the loop body is skipped and just the fixed
    // expectations apply.
    std::stringstream checks(c.checks);
    std::string check;
    while (std::getline(checks, check, ';')) {
        // Splits at the first '=', so the value may be empty: "leaves=" demands that the view was
        // not asked to give up the focus, and "editor=" demands an open editor without text.
        const auto eq = check.find('=');
        const std::string key = check.substr(0, eq), value = check.substr(eq + 1);
        if (key == "editor")
            EXPECT_EQ(f.grid.EditorText(), value);
        else if (key == "clipboard")
            EXPECT_EQ(f.view.clipboard, value);
        else if (key == "leaves")
            EXPECT_EQ(f.view.leaves, value);
        else if (key == "confirm")
            EXPECT_EQ(f.view.confirmations, std::stoi(value));
        else if (key == "errors")
            expectedErrors = std::stoi(value);
        else if (key.rfind("file:", 0) == 0) {
            // file:<column>@<PLID>=<value>
            const auto at = key.find('@');
            // The 5 skips "file:". For "file:Af6@1" the '@' is at index 8, so substr(5, 3) gives
            // the column "Af6" and substr(9) gives the PLID "1". The query goes to the database
            // file itself, past the data set and anything pending in it.
            const auto rows = test::QuerySql(f.dbPath, "SELECT " + key.substr(5, at - 5) +
                                                           " FROM PLIst WHERE PLID = " + key.substr(at + 1));
            // Has to be ASSERT: if the row was not written, the next line would index an empty
            // result. The test stops here instead and names the entry that failed.
            ASSERT_EQ(rows.size(), 1u) << key;
            // A database NULL compares equal to the word "null", the same spelling the file
            // strings use.
            EXPECT_EQ(rows[0][0].value_or("null"), value) << key;
        } else if (key == "focus")
            EXPECT_EQ(f.view.focusRequests > 0, value == "yes");
        else
            EXPECT_EQ(f.data->Field(key).AsString(), value) << "field " << key;
    }
    // Prints the first error text on a mismatch, because the count alone would not tell which step
    // went wrong.
    EXPECT_EQ(static_cast<int>(f.errors.size()), expectedErrors)
        << (f.errors.empty() ? std::string() : f.errors.front());
    // Whatever the grid left pending is not in the file.
    if (c.file != kAnyFile) {
        EXPECT_EQ(f.FileContents(), c.file);
    }
}

using S = TDataSetState;

// clang-format off
const GridCase kKeyCases[] = {
    {"DownOnLastRowAppendsANewRow", 3, {"C-End", "Down"}, S::dsInsert, 3, 0, false, kThreeRows, ""},
    {"UpAtOnceRemovesTheNewRowUnwritten", 3, {"C-End", "Down", "Up"}, S::dsBrowse, 2, 0, false, kThreeRows,
     ""},
    {"DownOnTheUntouchedLastNewRowDoesNothing", 3, {"C-End", "Down", "Down"}, S::dsInsert, 3, 0, false,
     kThreeRows, ""},
    {"InsertOpensANewRowBeforeTheCurrent", 3, {"Down", "Ins"}, S::dsInsert, 1, 0, false, kThreeRows, ""},
    {"DownOffAnUntouchedInsertedRowCancelsIt", 3, {"Down", "Ins", "Down"}, S::dsBrowse, 1, 0, false,
     kThreeRows, ""},
    {"PlidTypedInANewRowIsWrittenWhenMovingAway", 3, {"C-End", "Down", "7", "7", "Up"}, S::dsBrowse, 2, 0,
     false, "77,null,null,null;" + std::string(kThreeRows), ""},
    {"LetterInPlidIsRefusedAndOpensNothing", 3, {"a"}, S::dsBrowse, 0, 0, false, kThreeRows, ""},
    {"DigitsAndSignsAreTakenLettersDropped", 3, {"5", "x", "+", "-"}, S::dsEdit, 0, 0, true, kThreeRows,
     "editor=5+-"},
    {"EscapeClosesTheEditorDroppingItsText", 3, {"title:From box", "9", "Esc"}, S::dsEdit, 0, 0, false,
     kThreeRows, "PLID=1;ATitel=From box"},
    {"SecondEscapeCancelsTheRowWithTheTitle", 3, {"title:From box", "9", "Esc", "Esc", "Down"}, S::dsBrowse,
     1, 0, false, kThreeRows, ""},
    {"AfterOneEscapeTheTitleIsStillPosted", 3, {"title:From box", "9", "Esc", "Down"}, S::dsBrowse, 1, 0,
     false, "1,From box,/music/1.mp3,null;2,Title 2,/music/2.mp3,null;3,Title 3,/music/3.mp3,null", ""},
    {"MemoCellF2BackspaceMoveStoresThePlaceholderText", 3, {"Right", "Right", "F2", "BS", "Down"},
     S::dsBrowse, 1, 2, false,
     "1,Title 1,(MEMO,null;2,Title 2,/music/2.mp3,null;3,Title 3,/music/3.mp3,null", ""},
    {"MemoCellIgnoresTypingWithTheEditorClosed", 3, {"Right", "x"}, S::dsBrowse, 0, 1, false, kThreeRows, ""},
    {"MemoEditorHoldsThePlaceholderAndDropsTypedCharacters", 3, {"Right", "F2", "x"}, S::dsBrowse, 0, 1, true,
     kThreeRows, "editor=(MEMO)"},
    {"MemoEditorTakesPaste", 3, {"Right", "Right", "Right", "F2", "C-V", "Down"}, S::dsBrowse, 1, 3, false,
     "1,Title 1,/music/1.mp3,(memo)pasted;2,Title 2,/music/2.mp3,null;3,Title 3,/music/3.mp3,null", ""},
    {"MemoEditorTakesDelete", 3, {"Right", "F2", "Home", "Del", "Down"}, S::dsBrowse, 1, 1, false,
     "1,MEMO),/music/1.mp3,null;2,Title 2,/music/2.mp3,null;3,Title 3,/music/3.mp3,null", ""},
    {"BackspaceInAMemoCellOpensNothing", 3, {"Right", "BS"}, S::dsBrowse, 0, 1, false, kThreeRows, ""},
    {"BackspaceInPlidOpensAClearedEditor", 3, {"BS"}, S::dsEdit, 0, 0, true, kThreeRows, "editor="},
    {"TabFromTheLastColumnWrapsToTheNextRow", 3, {"End", "Tab"}, S::dsBrowse, 1, 0, false, kThreeRows, ""},
    {"ShiftTabFromTheFirstColumnWrapsBack", 3, {"Down", "S-Tab"}, S::dsBrowse, 0, 10, false, kThreeRows, ""},
    {"ShiftTabInTheFirstCellLeavesTheGrid", 3, {"S-Tab"}, S::dsBrowse, 0, 0, false, kThreeRows,
     "leaves=backward"},
    {"TabInTheLastCellAppendsInBrowseState", 3, {"C-End", "End", "Tab"}, S::dsInsert, 3, 0, false, kThreeRows,
     "leaves="},
    {"TabInTheLastCellLeavesTheGridWhileEditing", 3, {"C-End", "title:T", "End", "Tab"}, S::dsEdit, 2, 10,
     false, kThreeRows, "leaves=forward"},
    {"TabOnTheLastVisibleRowLeavesWhileEditingEvenWithRowsBelow", 20,
     {"Down", "Down", "Down", "title:T", "End", "Tab"}, S::dsEdit, 3, 10, false, kAnyFile, "leaves=forward"},
    {"TabOnTheLastVisibleRowMovesOnInBrowseState", 20, {"Down", "Down", "Down", "End", "Tab"}, S::dsBrowse, 4,
     0, false, kAnyFile, "leaves="},
    {"TabWithAChangedEditorWritesItFirst", 3, {"Enter", "BS", "9", "Tab"}, S::dsEdit, 0, 1, false, kThreeRows,
     "PLID=9"},
    {"PageDownMovesByTheFullyVisibleRows", 20, {"PgDn"}, S::dsBrowse, 4, 0, false, kAnyFile, ""},
    {"PageUpMovesBack", 20, {"PgDn", "PgDn", "PgUp"}, S::dsBrowse, 4, 0, false, kAnyFile, ""},
    {"CtrlEndAndCtrlHome", 20, {"C-End", "Up", "C-Home", "Down"}, S::dsBrowse, 1, 0, false, kAnyFile, ""},
    {"HomeAndEndGoToTheFirstAndLastColumn", 3, {"End", "Left", "Home", "Right"}, S::dsBrowse, 0, 1, false,
     kThreeRows, ""},
    {"EnterOpensTheEditorWithTheFieldText", 3, {"Enter"}, S::dsBrowse, 0, 0, true, kThreeRows, "editor=1"},
    {"EnterAgainWritesAndGoesToTheNextCell", 3, {"Enter", "BS", "9", "Enter"}, S::dsEdit, 0, 1, false,
     kThreeRows, "PLID=9"},
    {"EnterInTheLastColumnGoesToTheNextRowAndPosts", 3, {"End", "F2", "BS", "Enter"}, S::dsBrowse, 1, 0,
     false, kThreeRows, "file:Af6@1=(memo"},
    {"EditorLeftAndRightMoveTheCaretThenTheCell", 3, {"Enter", "Left", "Right", "Right"}, S::dsBrowse, 0, 1,
     false, kThreeRows, ""},
    {"CtrlDeleteWithOkDeletesTheRow", 3, {"Down", "C-Del"}, S::dsBrowse, 1, 0, false,
     "1,Title 1,/music/1.mp3,null;3,Title 3,/music/3.mp3,null", "confirm=1"},
    {"CtrlDeleteWithCancelKeepsTheRow", 3, {"answer:cancel", "Down", "C-Del"}, S::dsBrowse, 1, 0, false,
     kThreeRows, "confirm=1"},
    {"CtrlDeleteOnAnUntouchedInsertedRowCancelsOnlyIt", 3, {"Down", "Ins", "C-Del"}, S::dsBrowse, 1, 0, false,
     kThreeRows, "confirm=1;PLID=2"},
    {"CtrlDeleteOnAnUntouchedAppendedRowCancelsOnlyIt", 3, {"C-End", "Down", "C-Del"}, S::dsBrowse, 2, 0,
     false, kThreeRows, "confirm=1;PLID=3"},
    {"CtrlDeleteCancelledKeepsTheUntouchedNewRow", 3, {"answer:cancel", "Down", "Ins", "C-Del"}, S::dsInsert,
     1, 0, false, kThreeRows, "confirm=1"},
    {"CtrlDeleteCancelledOnANewRowThenTypingWritesIt", 3, {"answer:cancel", "C-End", "Down", "C-Del", "7", "Up"},
     S::dsBrowse, 2, 0, false, "7,null,null,null;" + std::string(kThreeRows), "confirm=1"},
    {"CtrlDeleteInTheEditorDeletesNoRow", 3, {"Enter", "C-Del"}, S::dsBrowse, 0, 0, true, kThreeRows,
     "confirm=0"},
    {"CtrlCCopiesPlid", 3, {"Down", "C-C"}, S::dsBrowse, 1, 0, false, kThreeRows, "clipboard=2"},
    {"CtrlCCopiesTheMemoPlaceholder", 3, {"End", "C-C"}, S::dsBrowse, 0, 10, false, kThreeRows,
     "clipboard=(memo)"},
    {"EmptyTableDownStartsANewRow", 0, {"Down"}, S::dsInsert, 0, 0, false, "", ""},
    {"EmptyTableInsertStartsANewRow", 0, {"Ins"}, S::dsInsert, 0, 0, false, "", ""},
    {"EmptyTableCtrlDeleteDoesNothing", 0, {"C-Del"}, S::dsBrowse, -1, 0, false, "", "confirm=0"},
    {"EmptyTableDigitStartsANewRow", 0, {"4", "Up"}, S::dsBrowse, 0, 0, false, "4,null,null,null", ""},
    {"FailedPostKeepsTheRowAndTheUsersValue", 3, {"Enter", "BS", "2", "Down"}, S::dsEdit, 0, 0, true,
     kThreeRows, "PLID=2;editor=2;errors=1"},
    {"FailedConversionKeepsTheEditorAndItsText", 3, {"Enter", "BS", "1", "-", "2", "Down"}, S::dsEdit, 0, 0,
     true, kThreeRows, "editor=1-2;errors=1"},
    {"FailedPostOnShiftEnterReopensTheEditor", 3, {"Down", "Enter", "BS", "1", "S-Enter"}, S::dsEdit, 1, 0,
     true, kThreeRows, "PLID=1;editor=1;errors=1"},
    {"FailedPostOnShiftTabReopensTheEditor", 3, {"Down", "F2", "BS", "3", "S-Tab"}, S::dsEdit, 1, 0, true,
     kThreeRows, "PLID=3;editor=3;errors=1"},
    {"AfterAFailedPostTheEditorTakesTheNextKeys", 3, {"Enter", "BS", "2", "Down", "BS", "9", "Down"},
     S::dsBrowse, 1, 0, false, "9,Title 1,/music/1.mp3,null;2,Title 2,/music/2.mp3,null;3,Title 3,/music/3.mp3,null",
     "errors=1"},
};

// Steps name cells as row,column as shown at that moment, and a positive wheel step goes down.
// After "Ins" the new row is row 0 and PLID 2 is shown at row 2, so "click:2,1" hits PLID 2;
// cancelling the untouched new row moves it up, and the case expects row 1. "title:" stores its
// text in the field, while "boxtyped:" leaves it pending in the edit box until the row is written.
// A new row posted without a PLID gets the next number, 4 after three rows.
const GridCase kMouseCases[] = {
    {"PressOnAnotherRowMovesAndMakesTheColumnCurrent", 3, {"click:2,3"}, S::dsBrowse, 2, 3, false, kThreeRows,
     "focus=yes"},
    {"PressOnAnotherCellOfTheCurrentRow", 3, {"click:0,4"}, S::dsBrowse, 0, 4, false, kThreeRows,
     "focus=yes"},
    {"PressOnTheCurrentCellOpensNothingYet", 3, {"press:0,0"}, S::dsBrowse, 0, 0, false, kThreeRows, ""},
    {"ReleaseOnTheCurrentCellOpensTheEditor", 3, {"press:0,0", "release:0,0"}, S::dsBrowse, 0, 0, true,
     kThreeRows, "editor=1"},
    {"PressOnATitleChangesNothing", 3, {"Down", "head:3"}, S::dsBrowse, 1, 0, false, kThreeRows, ""},
    {"RightButtonDoesNotMove", 3, {"rclick:2,3"}, S::dsBrowse, 0, 0, false, kThreeRows, ""},
    {"WheelMovesOneRowPerStep", 3, {"wheel:1", "wheel:1"}, S::dsBrowse, 2, 0, false, kThreeRows, ""},
    {"WheelAtTheLastRowDoesNotAppend", 3, {"C-End", "wheel:1"}, S::dsBrowse, 2, 0, false, kThreeRows, ""},
    {"WheelPostsAPendingTitle", 3, {"title:Wheeled", "wheel:1"}, S::dsBrowse, 1, 0, false,
     "2,Title 2,/music/2.mp3,null;3,Title 3,/music/3.mp3,null;1,Wheeled,/music/1.mp3,null", ""},
    {"ClickOffAnUntouchedNewRowCancelsItFirst", 3, {"C-End", "Down", "click:0,1"}, S::dsBrowse, 0, 1, false,
     kThreeRows, ""},
    {"ClickBelowAnUntouchedInsertedRowLandsOnTheClickedRow", 3, {"Ins", "click:2,1"}, S::dsBrowse, 1, 1,
     false, kThreeRows, "PLID=2"},
    {"ClickOnAnotherCellWritesTheEditorFirst", 3, {"Enter", "BS", "8", "click:0,2"}, S::dsEdit, 0, 2, false,
     kThreeRows, "PLID=8"},
    {"ClickOnAnotherRowPostsTheEditor", 3, {"Enter", "BS", "8", "click:1,2"}, S::dsBrowse, 1, 2, false,
     "8,Title 1,/music/1.mp3,null;2,Title 2,/music/2.mp3,null;3,Title 3,/music/3.mp3,null", ""},
    {"FailedPostOnClickKeepsTheRow", 3, {"Enter", "BS", "3", "click:1,2"}, S::dsEdit, 0, 0, true, kThreeRows,
     "PLID=3;editor=3;errors=1"},
    {"FailedPostOnTheWheelKeepsTheEditor", 3, {"Enter", "BS", "2", "wheel:1"}, S::dsEdit, 0, 0, true,
     kThreeRows, "PLID=2;editor=2;errors=1"},
    {"FailedPostOnTheScrollBarKeepsTheEditor", 3, {"Enter", "BS", "2", "vscroll:2"}, S::dsEdit, 0, 0, true,
     kThreeRows, "PLID=2;editor=2;errors=1"},
    {"ScrollBarPostsANewRowWithTextPendingInTheEditBox", 3, {"C-End", "Down", "boxtyped:Typed", "vscroll:0"},
     S::dsBrowse, 0, 0, false, kAnyFile, "file:ATitel@4=Typed"},
    {"ScrollBarMovesTheCursor", 20, {"vscroll:9"}, S::dsBrowse, 9, 0, false, kAnyFile, ""},
    // A wheel step lands on the row shown next to the current one, as Up and
    // Down do; an untouched new row is dropped on the way, not counted.
    {"WheelUpOffAnUntouchedAppendedRowLandsOnTheLastRow", 3, {"C-End", "Down", "wheel:-1"}, S::dsBrowse, 2, 0,
     false, kThreeRows, "PLID=3"},
    {"WheelDownOffAnUntouchedInsertedRowLandsOnTheRowBelowIt", 3, {"Down", "Ins", "wheel:1"}, S::dsBrowse, 1,
     0, false, kThreeRows, "PLID=2"},
    {"WheelUpOffAnUntouchedInsertedRowLandsOnTheRowAboveIt", 3, {"Down", "Ins", "wheel:-1"}, S::dsBrowse, 0,
     0, false, kThreeRows, "PLID=1"},
    {"WheelDownOnTheUntouchedLastNewRowDoesNothing", 3, {"C-End", "Down", "wheel:1"}, S::dsInsert, 3, 0,
     false, kThreeRows, ""},
    {"WheelUpOnAnUntouchedNewFirstRowDoesNothing", 3, {"Ins", "wheel:-1"}, S::dsInsert, 0, 0, false,
     kThreeRows, ""},
    {"WheelOffATouchedNewRowPostsItAndMovesOneRow", 3, {"C-End", "Down", "7", "wheel:-1"}, S::dsBrowse, 2, 0,
     false, "7,null,null,null;" + std::string(kThreeRows), "PLID=3"},
    {"WheelOffANewRowWithTextPendingInTheEditBoxPostsIt", 3, {"C-End", "Down", "boxtyped:Typed", "wheel:1"},
     S::dsBrowse, 3, 0, false, kAnyFile, "file:ATitel@4=Typed"},
    // The cell editor and the edit box on one title: the text typed last is
    // the one written, whatever the move that writes the row.
    {"TitleTypedInTheEditBoxAfterTheCellEditorIsWrittenByTheWheel", 3,
     {"click:0,1", "F2", "BS", "tobox", "boxtyped:TYPED", "wheel:1"}, S::dsBrowse, 1, 1, false,
     "1,TYPED,/music/1.mp3,null;2,Title 2,/music/2.mp3,null;3,Title 3,/music/3.mp3,null", ""},
    // The click takes the focus from the edit box, which writes its text.
    {"TitleTypedInTheEditBoxAfterTheCellEditorIsWrittenByAClick", 3,
     {"click:0,1", "F2", "BS", "tobox", "title:TYPED", "click:2,0"}, S::dsBrowse, 2, 0, false,
     "1,TYPED,/music/1.mp3,null;2,Title 2,/music/2.mp3,null;3,Title 3,/music/3.mp3,null", ""},
    {"TitleTypedInTheEditBoxAfterTheCellEditorIsWrittenOnANewRow", 3,
     {"C-End", "Down", "click:3,1", "F2", "BS", "tobox", "boxtyped:TYPED", "wheel:-1"}, S::dsBrowse, 2, 1,
     false, "4,TYPED,null,null;" + std::string(kThreeRows), ""},
    {"CellEditorLeftForTheEditBoxShowsTheTitleWrittenThere", 3,
     {"click:0,1", "F2", "BS", "tobox", "title:TYPED"}, S::dsEdit, 0, 1, true, kThreeRows,
     "editor=(MEMO);ATitel=TYPED"},
    {"CellEditorTextIsTheTitleUntilTheEditBoxIsTypedInto", 3, {"click:0,1", "F2", "BS", "tobox", "wheel:1"},
     S::dsBrowse, 1, 1, false,
     "1,(MEMO,/music/1.mp3,null;2,Title 2,/music/2.mp3,null;3,Title 3,/music/3.mp3,null", ""},
    {"PlidTheFieldRefusesStaysInTheEditorWhenTheEditBoxTakesTheFocus", 3, {"Enter", "BS", "1", "-", "tobox"},
     S::dsEdit, 0, 0, true, kThreeRows, "editor=1-;PLID=1"},
    {"LeavingTheGridCancelsAnUntouchedNewRow", 3, {"C-End", "Down", "leave"}, S::dsBrowse, 2, 0, false,
     kThreeRows, ""},
    {"LeavingTheGridKeepsATouchedNewRow", 3, {"C-End", "Down", "7", "leave"}, S::dsInsert, 3, 0, true,
     kThreeRows, "editor=7"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Keys, GridCases, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });
// Runs the same test body over the second table. The prefix keeps the two sets apart, so a name
// may occur in both tables but not twice in one.
INSTANTIATE_TEST_SUITE_P(Mouse, GridCases, ::testing::ValuesIn(kMouseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Compares the rows of the table pair by pair without sending a key, so it also covers
// combinations that no scripted case presses.
TEST(GridController, KeyTableGivesEachKeyOneActionPerEditorState)
{
    // No two rows of the table may claim the same key, modifiers and editor
    // state: the first would silently hide the second.
    const auto& table = GridKeyTable();
    // Starting j at i + 1 visits each pair once and keeps a row from being compared with itself,
    // which would count as a clash.
    for (std::size_t i = 0; i < table.size(); ++i)
        for (std::size_t j = i + 1; j < table.size(); ++j) {
            const auto& a = table[i];
            const auto& b = table[j];
            // Two conditions overlap when they are equal or when either one is Any. The parameters
            // are generic because the same test serves both ModifierCondition and EditorCondition.
            auto overlap = [](auto x, auto y, auto any) { return x == any || y == any || x == y; };
            // A clash needs the same key and an overlap in all three conditions. Two rows for one
            // key are fine as soon as a single condition separates them, for instance one row for
            // an open editor and one for a closed editor.
            const bool same = a.key == b.key && overlap(a.ctrl, b.ctrl, ModifierCondition::Any) &&
                              overlap(a.shift, b.shift, ModifierCondition::Any) &&
                              overlap(a.editor, b.editor, EditorCondition::Any);
            EXPECT_FALSE(same) << "rows " << i << " and " << j;
        }
}

// Pins the pixel sizes that follow from the fixture's font. The mouse tests depend on these sizes,
// since they turn cells and titles into coordinates.
TEST(GridController, LayoutFollowsTheFontAndTheTitles)
{
    GridFixture f(3);
    const GridLayout& layout = f.grid.Layout();
    EXPECT_EQ(layout.RowHeight(), 18);
    EXPECT_EQ(layout.FixedWidth(), 12);
    ASSERT_EQ(layout.ColumnCount(), 11);
    for (int column = 0; column < 11; ++column)
        EXPECT_EQ(layout.ColumnWidth(column), 80) << column;  // 10 characters of 8; titles are narrower
    // Column 0 is the numeric PLID and is aligned right; column 1 is the title memo and is aligned
    // left.
    EXPECT_EQ(f.grid.ColumnAlignment(0), GridAlignment::Right);
    EXPECT_EQ(f.grid.ColumnAlignment(1), GridAlignment::Left);
}

// Follows one grid through browse, edit and insert, so the order of the steps matters: each group
// of expectations builds on the state left by the one before.
TEST(GridController, CellsShowDisplayTextsAndTheIndicatorTheState)
{
    GridFixture f(3);
    EXPECT_EQ(f.grid.CellText(0, 0), "1");
    // Arguments are row, then column. The title has content and gives "(MEMO)", while column 3 is
    // null in the fixture's rows and gives the lower-case "(memo)" on the next line.
    EXPECT_EQ(f.grid.CellText(1, 1), "(MEMO)");
    EXPECT_EQ(f.grid.CellText(1, 3), "(memo)");
    EXPECT_EQ(f.grid.CellText(7, 0), "") << "no such row";
    EXPECT_EQ(f.grid.IndicatorOf(0), GridIndicator::Browse);
    EXPECT_EQ(f.grid.IndicatorOf(1), GridIndicator::None);
    // Changing the title through the edit box puts the data set into edit state without opening
    // the cell editor, and the indicator must show that.
    f.Step("title:x");
    EXPECT_EQ(f.grid.IndicatorOf(0), GridIndicator::Edit);
    // One Esc is enough to cancel the row because no cell editor is open; with an open editor the
    // first Esc would just close it. The row must be back in browse state so that Ins starts from
    // a clean record.
    f.Step("Esc");
    f.Step("Ins");
    // Ins opens the new row before the current one, so it takes over index 0 and PLID 1 moves to
    // index 1.
    EXPECT_EQ(f.grid.IndicatorOf(0), GridIndicator::Insert);
    EXPECT_EQ(f.grid.CellText(0, 0), "") << "the new row is empty";
    EXPECT_EQ(f.grid.CellText(1, 0), "1") << "the rows below moved down";
}

// Covers a table much longer than the page: 25 rows with 4 fully visible at a time.
TEST(GridController, ScrollStateCountsEveryRowAndFollowsTheCursor)
{
    GridFixture f(25);
    const auto state = f.grid.SyncScrollState();
    EXPECT_EQ(state.rowCount, 25);
    // The page counts fully visible rows, the same number by which PgDn moves the cursor in the
    // key cases.
    EXPECT_EQ(state.page, 4);
    EXPECT_EQ(state.position, 0);
    f.Step("C-End");
    EXPECT_EQ(f.grid.SyncScrollState().position, 24);
    // With the cursor on row 24 and 4 visible rows, the top row is 24 - 4 + 1 = 21.
    EXPECT_EQ(f.grid.TopRow(), 21) << "the current row is the last fully visible one";
    // The scroll bar moves the cursor, not just the view. Row 3 lies above the visible part, so
    // the grid scrolls until it becomes the top row.
    f.Step("vscroll:3");
    EXPECT_EQ(f.grid.TopRow(), 3);
}

TEST(GridController, ReadOnlyGridAllowsNoChanges)
{
    GridFixture f(3);
    f.grid.SetReadOnly(true);
    // C-End has to come before Down: on the last row Down would append a row in a writable grid,
    // and here it must stay on row 2.
    for (const char* step : {"5", "Enter", "Ins", "C-Del", "C-End", "Down"})
        f.Step(step);
    EXPECT_EQ(f.DataSet().State(), TDataSetState::dsBrowse);
    EXPECT_FALSE(f.grid.EditorOpen());
    // The deletion is refused before the question is asked, so the user isn't made to confirm
    // something that can't happen.
    EXPECT_EQ(f.view.confirmations, 0);
    EXPECT_EQ(f.grid.CurrentRow(), 2);
}

// A field's own ReadOnly holds in the grid as in the edit box: its cell
// opens no editor and takes no key, while the row's other cells do.
TEST(GridController, AReadOnlyFieldsCellCannotBeChanged)
{
    // Unlike the test above, the grid itself stays writable and a single field is locked, so the
    // refusal has to come from the field.
    GridFixture f(3);
    f.data->Field("PLID").SetReadOnly(true);
    // Starts on the PLID cell and tries typing, both keys that open the editor, Backspace, a click
    // on the current cell and paste. Down and Up at the end show that moving still works and
    // returns to row 0.
    for (const char* step : {"5", "Enter", "F2", "BS", "click:0,0", "C-V", "Down", "Up"}) {
        f.Step(step);
        // Checked after every step, because a later step such as Down could close an editor that
        // had been opened wrongly and so hide the mistake.
        EXPECT_FALSE(f.grid.EditorOpen()) << step;
        EXPECT_EQ(f.DataSet().State(), TDataSetState::dsBrowse) << step;
    }
    EXPECT_EQ(f.FileContents(), kThreeRows);
    EXPECT_TRUE(f.errors.empty());
    // Moves to the title in the same row, which shows that the lock covers the one cell and not
    // the whole row.
    f.Step("Right");
    f.Step("F2");
    EXPECT_TRUE(f.grid.EditorOpen()) << "ATitel is not read-only";
}

// Drives raw mouse coordinates through two drags in the title row: one from a column border, which
// resizes, and one from inside a title, which moves the column.
TEST(GridController, DraggingTitlesResizesAndMovesColumns)
{
    GridFixture f(3);
    f.Step("Right");  // ATitel is current
    const GridRect plid = f.grid.Layout().TitleRect(0);
    // The right edge of the PLID title is the point to grab. Dragging it 30 pixels to the right
    // widens the column from 80 to 110.
    const int border = plid.x + plid.width;
    f.grid.MouseDown(border, 5, GridMouseButton::Left);
    f.grid.MouseMove(border + 30, 5);
    f.grid.MouseUp(border + 30, 5, GridMouseButton::Left);
    EXPECT_EQ(f.grid.Layout().ColumnWidth(0), 110);

    // Read after the resize, because widening PLID shifted the later titles; positions taken
    // earlier would be 30 pixels too far left. Both rectangles are needed before the move starts.
    const GridRect atitel = f.grid.Layout().TitleRect(1);
    const GridRect aregist = f.grid.Layout().TitleRect(3);
    // 20 pixels into an 80-pixel title is well away from both borders, so the press starts a move
    // and not another resize.
    f.grid.MouseDown(atitel.x + 20, 5, GridMouseButton::Left);
    f.grid.MouseMove(aregist.x + 20, 5);
    f.grid.MouseUp(aregist.x + 20, 5, GridMouseButton::Left);
    // Dropping the title on column 3 puts it at index 3 and shifts the columns it passed one place
    // left, so APfad goes from 2 to 1.
    EXPECT_EQ(f.grid.Columns()[3].fieldName, "ATitel");
    EXPECT_EQ(f.grid.Columns()[1].fieldName, "APfad");
    EXPECT_EQ(f.grid.CurrentColumn(), 3) << "the current column moves with its column";
    // Cell (0, 3) showed "(memo)" before the move. The upper-case text proves that the cells moved
    // along with the title.
    EXPECT_EQ(f.grid.CellText(0, 3), "(MEMO)");
    EXPECT_EQ(f.grid.CurrentRow(), 0);
}

}  // namespace
}  // namespace pe
