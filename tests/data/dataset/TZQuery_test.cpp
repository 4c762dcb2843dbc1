/*
 * Runs TZQuery against real SQLite files: opening and reading in steps, binding fields to columns,
 * converting values, refusing unsuitable query texts or tables, loading stored settings, and
 * closing or destroying components in different orders. A test typically builds its table with
 * CreatePlaylist or ExecSql, wraps the file in a PlaylistQuery and examines rows through the query
 * and its fields. Passing false to PlaylistQuery leaves the query closed, so that a test can
 * attach links, change the SQL or catch the error of Open itself. ExecSql and QuerySql work on the
 * file by its path, apart from the query under test.
 */
#include "data/dataset/TZQuery.h"
#include "data/engine/EngineAccess.h"

#include "data/PlaylistQueryFixture.h"
#include "data/base/Exceptions.h"
#include "data/engine/DriverManager.h"
#include "support/StatementLog.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace pe {
namespace {

using test::CreatePlaylist;
using test::ExecSql;
using test::PlaylistQuery;
using test::QuerySql;
using test::TempDir;

// These columns are declared TEXT so that the text fields accept them; a column of another kind
// would make the opening fail before the PLID under test is read.
const char* const kTextColumns = "ATitel TEXT, APfad TEXT, ARegist TEXT, AOpenv TEXT, Af1 TEXT, Af2 TEXT, "
                                 "Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT";

std::string PlaylistWith(const std::string& plidDeclaration)
{
    return "CREATE TABLE PLIst (PLID " + plidDeclaration + ", " + kTextColumns + ");";
}

// Moves the query's own cursor, starting from the first record whatever the position was, and
// reads rows not yet in memory on the way. An empty result gives an empty list.
std::vector<std::string> PlidsByNext(TZQuery& query)
{
    std::vector<std::string> plids;
    query.First();
    while (!query.Eof()) {
        plids.push_back(query.FieldByName("PLID")->AsString());
        query.Next();
    }
    return plids;
}

class TZQueryTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.File("playlist.db");
};

TEST_F(TZQueryTest, OpeningReadsOnlyTheRecordWindowAndRecordCountReadsTheRest)
{
    CreatePlaylist(path, 25);
    PlaylistQuery q(path);
    EXPECT_EQ(q.query->State(), TDataSetState::dsBrowse);
    // Ten rows is the window when no link asks for more, so 15 of the 25 rows are still unread and
    // the statement is still running.
    EXPECT_EQ(q.query->RowsInMemory(), 10);
    EXPECT_FALSE(q.query->AllRowsRead());
    EXPECT_EQ(q.query->RecNo(), 1);
    EXPECT_EQ(q.Text("PLID"), "1");

    // Asking for the count is not a passive read: it steps the statement to its end, which is why
    // AllRowsRead changes from false to true.
    EXPECT_EQ(q.query->RecordCount(), 25);
    EXPECT_TRUE(q.query->AllRowsRead());

    // Every row is in memory now: emptying the file changes nothing that is
    // shown, because no move reaches the engine again.
    ExecSql(path, "DELETE FROM PLIst;");
    std::vector<std::string> expected;
    for (int i = 1; i <= 25; ++i)
        expected.push_back(std::to_string(i));
    EXPECT_EQ(PlidsByNext(*q.query), expected);
    q.query->Last();
    EXPECT_EQ(q.Text("ATitel"), "Title 25");
}

TEST_F(TZQueryTest, LargestLinkBufferCountSetsTheRowsReadAtOpening)
{
    CreatePlaylist(path, 25);
    PlaylistQuery q(path, false);
    // The window is the largest count among the attached links, but not below ten. With 5 and 15
    // attached it is 15; once the larger link leaves, it is 10 and not 5.
    test::RecordingLink small, large;
    small.SetBufferCount(5);
    small.SetDataSource(q.source);
    large.SetBufferCount(15);
    large.SetDataSource(q.source);
    q.query->Open();
    EXPECT_EQ(q.query->BufferCount(), 15);
    EXPECT_EQ(q.query->RowsInMemory(), 15);
    large.SetDataSource(nullptr);
    EXPECT_EQ(q.query->BufferCount(), 10);
}

TEST_F(TZQueryTest, StatementsOfTheOpeningAndTableInformationReadOnce)
{
    CreatePlaylist(path, 3);
    PlaylistQuery q(path, false);
    test::StatementLog log(*q.connection);
    if (!log.Available())
        GTEST_SKIP() << "the loaded library reports no statements";
    q.query->Open();
    EXPECT_EQ(log.Statements(),
              (std::vector<std::string>{"SELECT * FROM PLIst\n", "PRAGMA main.schema_version",
                                        "PRAGMA main.table_info('PLIst')"}));
    log.Clear();
    q.query->Close();
    q.query->Open();
    EXPECT_EQ(log.Statements(), (std::vector<std::string>{"SELECT * FROM PLIst\n"}));
}

TEST_F(TZQueryTest, EmptyTableOpensWithoutRows)
{
    // The columns have no declared type and there is no row to take a kind from, so the check at
    // the end expects the text kind for each of them, PLID included.
    ExecSql(path, "CREATE TABLE PLIst (PLID, ATitel, APfad, ARegist, AOpenv, Af1, Af2, Af3, Af4, Af5, Af6);");
    PlaylistQuery q(path);
    EXPECT_TRUE(q.query->Active());
    EXPECT_TRUE(q.query->IsEmpty());
    EXPECT_TRUE(q.query->Bof());
    EXPECT_TRUE(q.query->Eof());
    EXPECT_EQ(q.query->RecordCount(), 0);
    // Record numbers start at 1, so 0 means that there is no current record.
    EXPECT_EQ(q.query->RecNo(), 0);
    EXPECT_EQ(q.Field("PLID").DisplayText(), "");
    EXPECT_TRUE(q.Field("PLID").IsNull());
    EXPECT_EQ(q.Field("ATitel").DisplayText(), "(memo)");
    EXPECT_EQ(q.Field("Af6").Text(), "(memo)");
    for (const ResultColumn& column : q.query->ResultColumns())
        EXPECT_EQ(column.type.kind, ColumnKind::AsciiStream) << column.label;
}

// One stored value, written as an SQL literal, and what the PLID field must make of it. For NULL
// the number is 0, and only isNull tells it apart from a stored zero.
struct PlidCase {
    const char* sqlValue;
    bool isNull;
    long long value;
};

TEST_F(TZQueryTest, PlidValuesAreConvertedFromEveryStorageClass)
{
    // SQLite turns '42' into an integer on storing, while '0x1F', '$1F' and '12 apples' stay text
    // and are converted by the field: hexadecimal 1F is 1*16 + 15 = 31, and only the leading
    // digits of '12 apples' count. Fractions are cut toward zero, so -2.9 gives -2. The blob
    // X'3132' holds the characters "12" but gives 0, as its bytes are not read as digits.
    const PlidCase cases[] = {
        {"7", false, 7},     {"-7", false, -7},     {"2.9", false, 2},    {"-2.9", false, -2},
        {"'42'", false, 42}, {"'0x1F'", false, 31}, {"'$1F'", false, 31}, {"'12 apples'", false, 12},
        {"'abc'", false, 0}, {"X'3132'", false, 0}, {"NULL", true, 0},
    };
    std::string sql = PlaylistWith("INTEGER");
    for (const PlidCase& c : cases)
        sql += std::string("INSERT INTO PLIst (PLID) VALUES (") + c.sqlValue + ");";
    ExecSql(path, sql);
    PlaylistQuery q(path);
    // The eleven rows are one more than the opening reads. The counts must agree because the loop
    // below pairs each case with a record by position alone.
    ASSERT_EQ(q.query->RecordCount(), static_cast<int>(std::size(cases)));
    q.query->First();
    for (const PlidCase& c : cases) {
        SCOPED_TRACE(c.sqlValue);
        TField& plid = q.Field("PLID");
        EXPECT_EQ(plid.IsNull(), c.isNull);
        EXPECT_EQ(plid.AsLargeInt(), c.value);
        // The text of NULL is empty and not "0", although AsLargeInt returns 0 for it.
        const std::string text = c.isNull ? std::string() : std::to_string(c.value);
        EXPECT_EQ(plid.AsString(), text);
        EXPECT_EQ(plid.Text(), text);
        EXPECT_EQ(plid.DisplayText(), text);
        q.query->Next();
    }
}

TEST_F(TZQueryTest, PlidOfAnotherKindIsConvertedWhenRead)
{
    // The REAL declaration makes the column a Double, so the integer field has to convert: -3.7 is
    // cut toward zero to -3, not rounded to -4.
    ExecSql(path, PlaylistWith("REAL") + "INSERT INTO PLIst (PLID) VALUES (-3.7);");
    PlaylistQuery q(path);
    EXPECT_EQ(q.query->ResultColumns()[0].type.kind, ColumnKind::Double);
    EXPECT_EQ(q.Field("PLID").AsLargeInt(), -3);
    EXPECT_EQ(q.Field("PLID").AsString(), "-3");
}

TEST_F(TZQueryTest, TextValuesAndTheirPlaceholders)
{
    // The declarations decide what is stored. APfad is a BLOB column, so 5 stays an integer; the
    // CAST makes a TEXT value with a zero byte inside; and X'FF41FE' stays a blob even in a TEXT
    // column. Af2 is not named in the first INSERT and is therefore NULL.
    ExecSql(path, "CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel TEXT, APfad BLOB, ARegist TEXT, "
                  "AOpenv TEXT, Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT);"
                  "INSERT INTO PLIst (PLID, ATitel, APfad, ARegist, AOpenv, Af1) VALUES "
                  "(1, 'Title', 5, '', CAST(X'610062' AS TEXT), X'FF41FE');"
                  "INSERT INTO PLIst (PLID, APfad) VALUES (2, X'610062');");
    PlaylistQuery q(path);
    TField& title = q.Field("ATitel");
    EXPECT_EQ(title.AsString(), "Title");
    EXPECT_EQ(title.DisplayText(), "(MEMO)");
    EXPECT_EQ(title.Text(), "(MEMO)");
    EXPECT_FALSE(title.IsNull());
    EXPECT_EQ(q.Text("APfad"), "5");            // an INTEGER read as its text
    EXPECT_EQ(q.Text("ARegist"), "");           // the empty text ...
    EXPECT_FALSE(q.Field("ARegist").IsNull());  // ... is a value
    EXPECT_EQ(q.Field("ARegist").DisplayText(), "(MEMO)");
    EXPECT_EQ(q.Text("AOpenv"), "a");  // TEXT cut at its zero byte
    EXPECT_EQ(q.Text("Af1"), std::string("\xFF"
                                         "A\xFE"));  // not UTF-8: unchanged
    EXPECT_TRUE(q.Field("Af2").IsNull());
    EXPECT_EQ(q.Text("Af2"), "");
    EXPECT_EQ(q.Field("Af2").DisplayText(), "(memo)");
    q.query->Next();
    // The length 3 is needed: built from the literal alone, the expected string would end at its
    // zero byte and hold just "a".
    EXPECT_EQ(q.Text("APfad"), std::string("a\0b", 3));  // the same bytes as BLOB come whole
}

TEST_F(TZQueryTest, LargeTextIsReadWhole)
{
    CreatePlaylist(path, 1);
    // printf repeats 'x' five million times and "end" adds three bytes, giving 5000003. Checking
    // the last four characters shows that the seam and the tail arrived, not merely the right
    // number of bytes.
    ExecSql(path, "UPDATE PLIst SET ATitel = printf('%.*c', 5000000, 'x') || 'end';");
    PlaylistQuery q(path);
    const std::string title = q.Text("ATitel");
    EXPECT_EQ(title.size(), 5000003u);
    EXPECT_EQ(title.substr(title.size() - 4), "xend");
}

TEST_F(TZQueryTest, FieldsBindByNameWithoutRegardToCase)
{
    // The columns stand in reverse order, in mixed case and between two extra ones, so binding by
    // position would fail. Counted from 0, plid is column 11 of 13.
    ExecSql(path,
            "CREATE TABLE PLIst (Extra1 TEXT, af6 TEXT, AF5 TEXT, Af4 TEXT, Af3 TEXT, Af2 TEXT, Af1 TEXT, "
            "aopenv TEXT, AREGIST TEXT, apfad TEXT, ATITEL TEXT, plid INTEGER PRIMARY KEY, Extra2 INT);"
            "INSERT INTO PLIst (plid, ATITEL, af6, Extra1, Extra2) VALUES (9, 'Nine', 'six', 'x', 3);");
    PlaylistQuery q(path);
    EXPECT_EQ(q.Text("PLID"), "9");
    EXPECT_EQ(q.Text("ATitel"), "Nine");
    EXPECT_EQ(q.Text("Af6"), "six");
    EXPECT_EQ(q.Field("PLID").ColumnIndex(), 11);
    EXPECT_EQ(q.query->ResultColumns().size(), 13u);
    // The field order is that of the field objects, not of the columns.
    EXPECT_EQ(q.query->Fields().front()->FieldName(), "PLID");
}

TEST_F(TZQueryTest, FieldDefinitionsNameEmptyAndRepeatedLabels)
{
    CreatePlaylist(path, 1);
    PlaylistQuery q(path, false);
    // The result below lacks the columns that most of the fields name, and a field without its
    // column makes Open throw. Detaching the fields leaves just the definitions under test.
    for (TField* field : q.fields)
        field->SetDataSet(nullptr);
    q.query->SetSQL({"SELECT PLID, ATitel AS x, APfad AS x, 5 AS \"\", 6 AS \"\", 7 AS X FROM PLIst"});
    q.query->Open();
    std::vector<std::string> names;
    for (const FieldDef& def : q.query->FieldDefs())
        names.push_back(def.name);
    // Repeats are found without regard to case: X is the third x and becomes X_2, keeping its own
    // spelling. Empty labels take the name Column and are then numbered in the same way.
    EXPECT_EQ(names, (std::vector<std::string>{"PLID", "x", "x_1", "Column", "Column_1", "X_2"}));
    EXPECT_EQ(q.query->FieldDefs()[0].dataType, TFieldType::ftLargeint);
    EXPECT_EQ(q.query->FieldDefs()[1].dataType, TFieldType::ftMemo);
    EXPECT_FALSE(q.query->FieldDefs()[0].readOnly);
    EXPECT_TRUE(q.query->FieldDefs()[3].readOnly);  // an expression belongs to no table
}

TEST_F(TZQueryTest, MissingTableFailsThePrepareAndTheQueryStaysClosed)
{
    ExecSql(path, "CREATE TABLE Other (x);");
    PlaylistQuery q(path, false);
    try {
        q.query->Open();
        FAIL() << "the query opened";
    } catch (const EZSQLException& error) {
        EXPECT_EQ(error.ErrorCode(), SQLITE_ERROR);
        // The message holds SQLite's general text for the error code, not the detailed text that
        // names the absent table.
        EXPECT_EQ(error.Message(), std::string("SQL Error: ") + sqlite3_errstr(SQLITE_ERROR));
    }
    EXPECT_FALSE(q.query->Active());
}

TEST_F(TZQueryTest, MissingColumnFailsWithTheFieldNotFoundMessage)
{
    // The table has everything but Af6, so preparing the statement succeeds and the failure comes
    // from binding the fields.
    ExecSql(path, "CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel TEXT, APfad TEXT, ARegist TEXT, "
                  "AOpenv TEXT, Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT);"
                  "INSERT INTO PLIst (PLID) VALUES (1);");
    PlaylistQuery q(path, false);
    try {
        q.query->Open();
        FAIL() << "the query opened";
    } catch (const EDatabaseError& error) {
        EXPECT_EQ(error.Message(), "ZQuery1 : Field not found : \"Af6\"");
    }
    EXPECT_FALSE(q.query->Active());
    // The statement was reset: the file can be written by others.
    EXPECT_NO_THROW(ExecSql(path, "INSERT INTO PLIst (PLID) VALUES (2);"));
}

// A table, its first row and the message expected from Open. Column numbers in the messages count
// from 1, so ATitel is 2 and Af4 is 9, unlike ColumnIndex, which counts from 0.
struct BlobCase {
    const char* table;
    const char* rows;
    const char* message;
};

TEST_F(TZQueryTest, TextFieldOnAColumnOfAnotherKindFailsAtTheFirstRow)
{
    // VARCHAR with a length counts as String, not as long text. The untyped Af4 takes its kind
    // from the 12 in the first row and becomes Long. Af1 fails through its DATETIME declaration
    // alone, as its value is NULL.
    const BlobCase cases[] = {
        {"CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel VARCHAR(100), APfad TEXT, ARegist TEXT, "
         "AOpenv TEXT, Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT);",
         "INSERT INTO PLIst (PLID, ATitel) VALUES (1, 'x');",
         "Cannot access blob record in column 2 with type String"},
        {"CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel TEXT, APfad TEXT, ARegist TEXT, "
         "AOpenv TEXT, Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4, Af5 TEXT, Af6 TEXT);",
         "INSERT INTO PLIst (PLID, Af4) VALUES (1, 12);",
         "Cannot access blob record in column 9 with type Long"},
        {"CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel TEXT, APfad TEXT, ARegist TEXT, "
         "AOpenv TEXT, Af1 DATETIME, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT);",
         "INSERT INTO PLIst (PLID) VALUES (1);", "Cannot access blob record in column 6 with type Timestamp"},
    };
    for (const BlobCase& c : cases) {
        SCOPED_TRACE(c.message);
        // Each case creates its own PLIst, so it needs a fresh file; in a shared one the second
        // CREATE TABLE would fail.
        TempDir caseDir;
        const std::string casePath = caseDir.File("playlist.db");
        ExecSql(casePath, std::string(c.table) + c.rows);
        PlaylistQuery q(casePath, false);
        try {
            q.query->Open();
            FAIL() << "the query opened";
        } catch (const EZSQLException& error) {
            EXPECT_EQ(error.Message(), c.message);
        }
        EXPECT_FALSE(q.query->Active());
    }
}

TEST_F(TZQueryTest, AcceptedTextDeclarationsOpen)
{
    // VARCHAR without a length is accepted here, while VARCHAR(100) is refused in the test above.
    // The untyped columns that follow are NULL in the only row and bind as text too.
    for (const char* declared : {"TEXT", "CLOB", "BLOB", "VARCHAR", "LONGTEXT", "LONG VARCHAR"}) {
        SCOPED_TRACE(declared);
        TempDir caseDir;
        const std::string casePath = caseDir.File("playlist.db");
        ExecSql(casePath, std::string("CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel ") + declared +
                              ", APfad, ARegist, AOpenv, Af1, Af2, Af3, Af4, Af5, Af6);"
                              "INSERT INTO PLIst (PLID, ATitel) VALUES (1, 'x');");
        PlaylistQuery q(casePath);
        EXPECT_EQ(q.Text("ATitel"), "x");
    }
}

TEST_F(TZQueryTest, ColumnWithoutTypeTakesItsKindFromTheFirstRow)
{
    // The first title is text, which settles the column as text for the whole result; the 25 and
    // 2.5 stored later are then read as their text. A number in the first row would instead make
    // the opening fail, as Af4 does in the case with Long.
    ExecSql(path, "CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel, APfad, ARegist, AOpenv, Af1, Af2, "
                  "Af3, Af4, Af5, Af6);"
                  "INSERT INTO PLIst (PLID, ATitel) VALUES (1, 'first');"
                  "INSERT INTO PLIst (PLID, ATitel) VALUES (2, 25);"
                  "INSERT INTO PLIst (PLID, ATitel) VALUES (3, 2.5);");
    PlaylistQuery q(path);
    EXPECT_EQ(q.query->ResultColumns()[1].type.kind, ColumnKind::AsciiStream);
    EXPECT_EQ(q.Text("ATitel"), "first");
    q.query->Next();
    EXPECT_EQ(q.Text("ATitel"), "25");
    q.query->Next();
    EXPECT_EQ(q.Text("ATitel"), "2.5");
}

TEST_F(TZQueryTest, QueryTextMustHoldExactlyOneStatement)
{
    CreatePlaylist(path, 1);
    // A semicolon inside a string or a comment does not end the statement, and one closing
    // semicolon is allowed. Text that holds no statement, be it empty or only a comment, is
    // refused just like two statements.
    struct Case {
        const char* sql;
        bool opens;
    } cases[] = {
        {"SELECT * FROM PLIst", true},
        {"SELECT * FROM PLIst;", true},
        {"SELECT * FROM PLIst WHERE ATitel <> ';' -- a comment; here", true},
        {"/* ; */ SELECT * FROM PLIst", true},
        {"SELECT * FROM PLIst; SELECT * FROM PLIst", false},
        {"", false},
        {"  -- nothing", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        PlaylistQuery q(path, false, c.sql);
        if (c.opens) {
            EXPECT_NO_THROW(q.query->Open());
        } else {
            EXPECT_THROW(q.query->Open(), EDatabaseError);
            EXPECT_FALSE(q.query->Active());
        }
    }
}

// Values never enter the query: a text with parameters is refused at
// opening, never run with its parameters NULL.
TEST_F(TZQueryTest, QueryTextWithParametersIsRefused)
{
    CreatePlaylist(path, 3);
    // The texts cover SQLite's parameter forms: the bare and the numbered question mark, and names
    // led by a colon, an at sign or a dollar sign.
    for (const char* sql : {"SELECT * FROM PLIst WHERE PLID = ?", "SELECT * FROM PLIst WHERE PLID = :plid",
                            "SELECT * FROM PLIst WHERE PLID = ?1 OR PLID = @p OR PLID = $p"}) {
        SCOPED_TRACE(sql);
        PlaylistQuery q(path, false, sql);
        try {
            q.query->Open();
            ADD_FAILURE() << "opened";
        } catch (const EDatabaseError& error) {
            EXPECT_NE(std::string(error.what()).find("The query text must not hold parameters"),
                      std::string::npos)
                << error.what();
        }
        EXPECT_FALSE(q.query->Active());
    }
    // The same condition with a literal opens, which shows that the parameter caused the refusal
    // and not the WHERE clause.
    PlaylistQuery plain(path, false, "SELECT * FROM PLIst WHERE PLID = 2");
    plain.query->Open();
    EXPECT_EQ(plain.query->RecordCount(), 1);
}

TEST_F(TZQueryTest, FailedStepKeepsTheRowsAndTheNextMoveStepsAgain)
{
    CreatePlaylist(path, 25);
    PlaylistQuery q(path);
    // The interrupt below acts only on a statement that is still running. Had all 25 rows been
    // read already, Last would need no step and nothing could fail.
    ASSERT_EQ(q.query->RowsInMemory(), 10);
    q.query->MoveBy(3);
    // An interrupt makes the next step of the running statement fail.
    sqlite3_interrupt(EngineAccess::Handle(*q.connection));
    try {
        q.query->Last();
        FAIL() << "the step did not fail";
    } catch (const EZSQLException& error) {
        EXPECT_EQ(error.ErrorCode(), SQLITE_INTERRUPT);
        EXPECT_EQ(error.Message(), std::string("SQL Error: ") + sqlite3_errstr(SQLITE_INTERRUPT));
    }
    EXPECT_TRUE(q.query->Active());
    EXPECT_EQ(q.query->RowsInMemory(), 10);
    // The cursor stays where MoveBy put it, at 1 + 3 = 4, although Last failed on its way to the
    // end.
    EXPECT_EQ(q.query->RecNo(), 4);
    // The engine starts the statement over; no row is stored twice.
    EXPECT_EQ(q.query->RecordCount(), 25);
    std::vector<std::string> expected;
    for (int i = 1; i <= 25; ++i)
        expected.push_back(std::to_string(i));
    // The restarted statement delivers rows 1 to 10 a second time. Comparing the whole list, and
    // not just the count, shows that these were passed over and that the order held.
    EXPECT_EQ(PlidsByNext(*q.query), expected);
}

TEST_F(TZQueryTest, StoredSettingsOpenTheQueryAtTheEndOfLoading)
{
    CreatePlaylist(path, 2);
    RegisterDatabaseDrivers();
    TComponent form(nullptr);
    auto* connection = new TZConnection(&form);
    // The name has to match the identifier set below, because the reference to the connection is
    // kept as a name until ResolveReferences looks it up in the form.
    connection->SetName("ZConnection1");
    connection->SetProtocol("sqlite-3");
    connection->SetDatabase(path);
    auto* query = new TZQuery(&form);
    query->SetName("ZQuery1");
    auto* plid = new TLargeintField(&form);
    plid->SetName("ZQuery1PLID");

    LoadContext context;
    PropValue identifier;
    identifier.kind = PropValue::Kind::Identifier;
    identifier.text = "ZConnection1";
    PropValue sql;
    sql.kind = PropValue::Kind::StringList;
    sql.items = {"SELECT * FROM PLIst"};
    PropValue active;
    active.kind = PropValue::Kind::Boolean;
    active.boolean = true;
    PropValue params;
    params.kind = PropValue::Kind::Collection;
    PropValue fieldName;
    fieldName.kind = PropValue::Kind::String;
    fieldName.text = "PLID";

    // Loading has to begin before the properties are set: in this state Active is only noted, so
    // the query does not try to open while its connection is still unresolved.
    query->BeginLoading();
    plid->BeginLoading();
    query->SetProperty("Connection", identifier, context);
    query->SetProperty("SQL.Strings", sql, context);
    query->SetProperty("Params", params, context);
    query->SetProperty("Active", active, context);
    plid->SetParentComponent(query);
    plid->SetProperty("FieldName", fieldName, context);
    EXPECT_FALSE(query->Active());  // only the wish is recorded
    EXPECT_EQ(query->Connection(), nullptr);
    context.ResolveReferences(form);
    EXPECT_EQ(query->Connection(), connection);
    EXPECT_EQ(query->SQLText(), "SELECT * FROM PLIst\n");

    // Loaded on the query is what carries out the noted opening, so it comes last, when the
    // connection is open and the field has finished loading.
    connection->Connect();
    plid->Loaded();
    query->Loaded();
    EXPECT_TRUE(query->Active());
    EXPECT_EQ(plid->DataSet(), query);
    EXPECT_EQ(plid->AsString(), "1");
}

TEST_F(TZQueryTest, ClosingTheConnectionClosesTheQuery)
{
    CreatePlaylist(path, 3);
    PlaylistQuery q(path);
    q.connection->Disconnect();
    EXPECT_FALSE(q.query->Active());
    q.connection->Connect();
    // The query object survives the disconnect with its settings, so reconnecting and calling Open
    // is enough to read the rows again.
    q.query->Open();
    EXPECT_EQ(q.query->RecordCount(), 3);
}

// Shutdown: the window destroys DataSource1, then the field objects from
// ZQuery1Af6 back, then ZQuery1, then ZConnection1.
TEST_F(TZQueryTest, DestroyingTheFirstFieldClosesTheQueryAndDropsThePendingChange)
{
    CreatePlaylist(path, 25);
    PlaylistQuery q(path);
    q.query->Edit();
    q.Field("ATitel").SetAsString("never written");
    ASSERT_EQ(q.query->RowsInMemory(), 10);  // the statement is still reading

    delete q.source;
    delete q.fields.back();  // ZQuery1Af6
    // The vector holds plain pointers, so the entry of the destroyed field is taken out by hand.
    // Of the eleven fields, ten remain with the query.
    q.fields.pop_back();
    EXPECT_FALSE(q.query->Active());
    EXPECT_EQ(q.query->Fields().size(), 10u);
    // The statement is reset, so another connection can write the file.
    EXPECT_NO_THROW(ExecSql(path, "UPDATE PLIst SET APfad = 'other' WHERE PLID = 2;"));

    q.form.reset();  // the rest, in reverse order of creation
    // The first title is unchanged, so neither the early close nor the destruction of the form
    // posted the edit that was still open.
    EXPECT_EQ(QuerySql(path, "SELECT ATitel FROM PLIst WHERE PLID = 1")[0][0], test::Cell("Title 1"));
}

TEST_F(TZQueryTest, QueryDestroyedBeforeItsFieldsLeavesThemUnbound)
{
    CreatePlaylist(path, 2);
    PlaylistQuery q(path);
    // Here the query goes first while its fields and data source live on. They must let go of it,
    // and a field without a dataset has to answer IsNull instead of reaching for a record.
    delete q.query;
    for (TField* field : q.fields) {
        EXPECT_EQ(field->DataSet(), nullptr);
        EXPECT_TRUE(field->IsNull());
    }
    EXPECT_EQ(q.source->DataSet(), nullptr);
}

}  // namespace
}  // namespace pe
