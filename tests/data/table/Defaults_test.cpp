// The declared defaults of a new row: bare words, expressions through the
// one read-only defaults query, and every kind stored as the engine itself
// stores it.
#include "data/WriteBackFixture.h"
#include "data/table/Defaults.h"

#include <gtest/gtest.h>

namespace pe {
namespace {

using namespace test;
using DefaultsTest = WriteBackTest;

struct DefaultsCase {
    const char* sql;
    std::vector<ColumnKind> kinds;
    bool runs;
    Values values;
};

// The engine reports the default "(1 -- note" + line feed + ")" without its
// parentheses and line feed, so in the defaults query its comment would run
// on over the defaults after it. Each column holds its own default, none
// lands in another column, and the typed value is kept.
TEST_F(DefaultsTest, ADefaultEndingInALineCommentKeepsTheDefaultsAfterIt)
{
    Open("CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel TEXT DEFAULT 'title', APfad TEXT DEFAULT (1 "
         "-- a "
         "note\n), ARegist TEXT DEFAULT 'regist', AOpenv TEXT DEFAULT 'openv', Af1 TEXT, Af2 TEXT, Af3 TEXT, "
         "Af4 TEXT, Af5 TEXT, Af6 TEXT);");
    Values added(11);
    added[5] = Text("typed");
    writeBack->Insert(added);
    EXPECT_EQ(QuerySql(path, "SELECT ATitel, APfad, ARegist, AOpenv, Af1 FROM PLIst"),
              (Rows{{"title", "1", "regist", "openv", "typed"}}));
    EXPECT_EQ(QuerySql(path, "PRAGMA integrity_check"), (Rows{{"ok"}}));
}

TEST_F(DefaultsTest, DeclaredDefaultsFillTheNullColumns)
{
    Open("CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY DEFAULT 'not a number', ATitel TEXT DEFAULT "
         "'untitled', "
         "APfad TEXT DEFAULT (upper('x') || 'y'), ARegist TEXT DEFAULT 42, AOpenv TEXT, Af1 TEXT, "
         "Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT DEFAULT 'kept');");
    Values added(11);
    added[10] = Text("typed");
    writeBack->Insert(added);

    // The text that is no number cannot go into PLID, which gets the
    // engine's key instead; a typed value keeps its column out of the query.
    EXPECT_EQ(Without(log->Statements(), "PRAGMA"),
              (std::vector<std::string>{"SELECT 'not a number','untitled',upper('x') || 'y',42",
                                        "SAVEPOINT writeback", kInsert, "RELEASE writeback"}));
    EXPECT_TRUE(SameRow(added, {Int(1), Text("untitled"), Text("Xy"), Text("42"), Null(), Null(), Null(),
                                Null(), Null(), Null(), Text("typed")}));
    EXPECT_EQ(QuerySql(path, "SELECT * FROM PLIst"),
              (Rows{{"1", "untitled", "Xy", "42", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                     std::nullopt, std::nullopt, "typed"}}));
}

TEST(BareWordDefaultTest, AnIdentifierIsTheTextTheEngineStores)
{
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"hello", "hello"},
        {"unknown", "unknown"},
        {"abort", "abort"},  // a keyword that may stand as a name
        {"a_b$1", "a_b$1"},
        {"t\xC3\xA4g", "t\xC3\xA4g"},
        {"\"dq\"", "dq"},
        {"\"say \"\"hi\"\"\"", "say \"hi\""},
        {"[br]", "br"},
        {"`bq`", "bq"},
        {"NULL", std::nullopt},
        {"true", std::nullopt},
        {"FALSE", std::nullopt},
        {"CURRENT_TIMESTAMP", std::nullopt},
        {"'text'", std::nullopt},
        {"42", std::nullopt},
        {"x'00ff41'", std::nullopt},
        {"upper('x')", std::nullopt},
        {"a b", std::nullopt},
        {"\"unclosed", std::nullopt},
        {"\"a\"b\"", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [declared, word] : cases)
        EXPECT_EQ(BareWordDefault(declared), word) << declared;
}

// Every kind of declared default lands in the file as the engine itself
// would store it: a bare word as its text, a BLOB as a BLOB.
TEST_F(DefaultsTest, DefaultsAreStoredAsTheEngineStoresThem)
{
    Open("CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel TEXT DEFAULT 'untitled', APfad TEXT NOT NULL "
         "DEFAULT unknown, ARegist TEXT DEFAULT x'00ff41', AOpenv TEXT DEFAULT abc, Af1 TEXT DEFAULT \"dq\", "
         "Af2 TEXT DEFAULT [br], Af3 TEXT DEFAULT true, Af4 TEXT DEFAULT 1.5, Af5 TEXT, Af6 TEXT);");
    Values added(11);
    added[5] = Text("typed");
    writeBack->Insert(added);
    EXPECT_EQ(Without(log->Statements(), "PRAGMA"),
              (std::vector<std::string>{"SELECT 'untitled',x'00ff41',true,1.5", "SAVEPOINT writeback",
                                        kInsert, "RELEASE writeback"}));
    EXPECT_TRUE(
        SameRow(added, {Int(1), Text("untitled"), Text("unknown"), Blob(std::string("\0\xff\x41", 3)),
                        Text("abc"), Text("typed"), Text("br"), Text("1"), Text("1.5"), Null(), Null()}));
    EXPECT_EQ(QuerySql(path, "SELECT typeof(ATitel), APfad, typeof(ARegist), hex(ARegist), AOpenv, Af1, Af2, "
                             "Af3, Af4 FROM PLIst"),
              (Rows{{"text", "unknown", "blob", "00FF41", "abc", "typed", "br", "1", "1.5"}}));

    // The engine's own insert of the same row stores the same values.
    ExecSql(path, "INSERT INTO PLIst (Af1) VALUES ('typed');");
    EXPECT_EQ(QuerySql(path,
                       "SELECT count(DISTINCT ATitel || APfad || hex(ARegist) || AOpenv || Af2 || Af3 || "
                       "Af4 || typeof(ARegist)) FROM PLIst"),
              (Rows{{"1"}}));
}

// A real column's default written as text is stored by the engine's own
// reading of the text, which for these numbers is a step off the nearest
// double in the last bit: the program's insert stores what the engine's own
// insert of the same row stores, bit for bit, and the new row holds it.
TEST_F(DefaultsTest, ARealDefaultWrittenAsTextIsTheEnginesReadingOfIt)
{
    Open("CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, r1 REAL DEFAULT '4.61135e-144', "
         "r2 REAL DEFAULT ' 2.608559109e-305 ', r3 DOUBLE DEFAULT '9.951474631051854379885e14', "
         "r4 FLOAT DEFAULT '1.102275598e-14', r5 REAL DEFAULT '6.60738983762736e-296');");
    Values added(6);
    writeBack->Insert(added);
    ExecSql(path, "INSERT INTO PLIst DEFAULT VALUES;");
    const std::vector<Values> file = ReadRows(path, "SELECT * FROM PLIst ORDER BY PLID");
    ASSERT_EQ(file.size(), 2u);
    for (std::size_t i = 1; i < added.size(); ++i) {
        SCOPED_TRACE("column " + std::to_string(i));
        EXPECT_TRUE(SameValue(file[1][i], file[0][i]));
        EXPECT_TRUE(SameValue(added[i], file[0][i]));
    }
}

TEST_F(DefaultsTest, ADefaultThatFailsFailsThePostAndWritesNothing)
{
    // A default the library cannot compute (a function it lacks, in a table
    // made elsewhere): the row must not go in with that column NULL.
    Open(
        "CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel TEXT DEFAULT 'untitled', APfad TEXT DEFAULT 5, "
        "ARegist TEXT, AOpenv TEXT, Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT);"
        "PRAGMA writable_schema = ON;"
        "UPDATE sqlite_master SET sql = replace(sql, 'DEFAULT 5', 'DEFAULT (nosuchfunc())') WHERE name = "
        "'PLIst';");
    writeBack.reset();
    connection.Disconnect();
    OpenConnection(connection, path);
    log = std::make_unique<test::StatementLog>(connection);
    writeBack = std::make_unique<Writer>(connection, ColumnsOf(path, "SELECT * FROM PLIst"));

    Values added(11);
    added[3] = Text("typed");
    const Values handedIn = added;
    EXPECT_EQ(FailureOf([&] { writeBack->Insert(added); }),
              "SQL Error: " + std::string(sqlite3_errstr(SQLITE_ERROR)));
    EXPECT_TRUE(SameRow(added, handedIn));
    EXPECT_TRUE(Without(log->Statements(), "PRAGMA").empty());
    EXPECT_EQ(QuerySql(path, "SELECT count(*) FROM PLIst"), (Rows{{"0"}}));
    EXPECT_TRUE(InAutocommit());
}

TEST_F(DefaultsTest, DefaultsQueryRunsOnlyAsOneReadOnlyStatement)
{
    Open();
    const DefaultsCase cases[] = {
        {"SELECT 1); DROP TABLE PLIst; --", {ColumnKind::Long}, false, {}},
        {"SELECT (DELETE FROM PLIst)", {ColumnKind::Long}, false, {}},
        {"SELECT 1; DELETE FROM PLIst", {ColumnKind::Long}, false, {}},
        {"DELETE FROM PLIst", {}, false, {}},
        {"SELECT 1, 2", {ColumnKind::Long}, false, {}},
        {"SELECT 5, 'x', X'00ff', NULL",
         {ColumnKind::Long, ColumnKind::AsciiStream, ColumnKind::AsciiStream, ColumnKind::AsciiStream},
         true,
         {Int(5), Text("x"), Blob(std::string("\0\xff", 2)), Null()}},
        {"SELECT 'abc', '42', ' 0x1F ', 2.0, 2.5, 300, 7, 1.5, X'41', ' 2.5e1 ', '1,5'",
         {ColumnKind::Long, ColumnKind::Long, ColumnKind::Long, ColumnKind::Long, ColumnKind::Long,
          ColumnKind::Byte, ColumnKind::AsciiStream, ColumnKind::AsciiStream, ColumnKind::Long,
          ColumnKind::Double, ColumnKind::Double},
         true,
         {Null(), Int(42), Int(31), Int(2), Null(), Null(), Text("7"), Text("1.5"), Null(),
          OwnedCell::Real(25), Null()}},
    };
    for (const DefaultsCase& c : cases) {
        log->Clear();
        std::optional<Values> values;
        std::string failure;
        try {
            values = ReadDefaultValues(connection, c.sql, c.kinds);
        } catch (const EZSQLException& e) {
            failure = e.Message();
        }
        EXPECT_EQ(values.has_value(), c.runs) << c.sql;
        if (values) {
            EXPECT_TRUE(SameRow(*values, c.values)) << c.sql;
        } else {
            EXPECT_EQ(failure.rfind("SQL Error: ", 0), 0u) << c.sql << ": " << failure;
            EXPECT_TRUE(log->Statements().empty()) << c.sql;
        }
    }
    EXPECT_EQ(QuerySql(path, "SELECT count(*) FROM PLIst"), (Rows{{"3"}}));
}

}  // namespace
}  // namespace pe
