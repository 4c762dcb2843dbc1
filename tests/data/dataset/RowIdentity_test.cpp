// Every write hits exactly the row the user acted on, with exactly the values
// given, whatever program made the table: each case is a playlist file, what
// the user does through ZQuery1, and the rows of the file afterwards, read
// with a second connection and compared by storage class and bytes.
#include "data/PlaylistQueryFixture.h"
#include "data/base/Exceptions.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <charconv>
#include <clocale>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pe {
namespace {

using test::AppendRow;
using test::DeleteRow;
using test::ExecSql;
using test::PlaylistQuery;
using test::TempDir;
using test::TypeTitle;
using State = TDataSetState;

// The ten text columns as the program expects them.
const std::string kTextColumns = "ATitel TEXT, APfad TEXT, ARegist TEXT, AOpenv TEXT, Af1 TEXT, Af2 TEXT, "
                                 "Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT";

// The playlist as a program that writes names in lower case makes it.
const std::string kLowerCaseTable =
    "CREATE TABLE plist (plid INTEGER PRIMARY KEY, atitel TEXT, apfad TEXT, aregist TEXT, aopenv TEXT, af1 "
    "TEXT, "
    "af2 TEXT, af3 TEXT, af4 TEXT, af5 TEXT, af6 TEXT); INSERT INTO plist (plid, atitel) VALUES (1, 'one');";

// Printable ASCII passes through, and any other byte turns into \x and two hex digits, so the
// bytes 61 00 62 give a\x00b. The backslash itself is escaped too (\x5c); otherwise a text holding
// the four characters \x00 would look the same as one holding a zero byte. The length comes from
// the caller because a zero byte must not end the text.
std::string Escaped(const unsigned char* bytes, int size)
{
    std::string out;
    for (int i = 0; i < size; ++i) {
        const unsigned char c = bytes[i];
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            out += code;
        }
    }
    return out;
}

// One value with its storage class: "int 2", "real 2.9", "text 'a\x00b'",
// "blob x'41'", "null".
std::string Describe(sqlite3_stmt* stmt, int column)
{
    // The storage class is asked first, before a call that reads the value, since reading a column
    // as another type can convert it. The prefix in the result keeps int 2, real 2 and text '2'
    // apart, which is what the cases below depend on.
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return "int " + std::to_string(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT: {
        // The shortest text that reads back as the same number, whatever the
        // locale.
        char text[40];
        // to_chars writes no terminating zero, so the text ends at result.ptr. A whole number has
        // no decimal point here: 2.0 gives "real 2", and only the prefix tells it from the
        // integer.
        const auto result = std::to_chars(text, text + sizeof text, sqlite3_column_double(stmt, column));
        return "real " + std::string(text, result.ptr);
    }
    case SQLITE_TEXT:
        return "text '" + Escaped(sqlite3_column_text(stmt, column), sqlite3_column_bytes(stmt, column)) +
               "'";
    case SQLITE_BLOB: {
        std::string hex = "blob x'";
        const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, column));
        // An empty blob comes back as a null pointer with size 0, so the loop never reads it and
        // the result is blob x''.
        for (int i = 0; i < sqlite3_column_bytes(stmt, column); ++i) {
            char code[4];
            std::snprintf(code, sizeof code, "%02x", data[i]);
            hex += code;
        }
        return hex + "'";
    }
    default:
        return "null";
    }
}

// The rows of PLIst in the engine's order, each as its PLID and every column
// that is not NULL: "PLID=int 2, ATitel=text 'two'".
std::vector<std::string> FileRows(const std::string& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot open " + path);
    sqlite3_stmt* stmt = nullptr;
    // The engine matches table names without regard to ASCII case, so this also reads the table
    // plist, and PLIst may be a view. There is no ORDER BY, so the expected lists must name the
    // rows in the order of the scan. Column names come back as the table declares them, which is
    // why the lower-case table gives plid and atitel.
    if (sqlite3_prepare_v2(db, "SELECT * FROM PLIst", -1, &stmt, nullptr) != SQLITE_OK) {
        // The message text belongs to the connection, so it is copied before the connection is
        // closed.
        std::string message = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error(message);
    }
    std::vector<std::string> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const std::string name = sqlite3_column_name(stmt, c);
            // A NULL key is still printed, as in "PLID=null, ATitel=text 'newer'", since a row
            // without a key is a result some cases expect. Other NULL columns are left out to keep
            // the expected rows short.
            if (name != "PLID" && sqlite3_column_type(stmt, c) == SQLITE_NULL)
                continue;
            row += (row.empty() ? "" : ", ") + name + "=" + Describe(stmt, c);
        }
        rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// One entry of the table that the first test runs through. The initializers are positional, so a
// new field belongs at the end with a default, as locale has; otherwise each entry has to be
// changed.
struct Case {
    const char* name;
    std::string fixture;                                            // SQL that makes the file
    std::function<void(PlaylistQuery&)> act;                        // what the user does
    std::string error;                                              // the message shown; empty when none
    std::vector<std::string> rowsAfter;                             // the file afterwards
    // Runs while the query is still open, after act has finished or thrown, so it can look at the
    // state and the edit buffer a failed post leaves behind. It is nullptr where the rows and the
    // message say enough.
    std::function<void(PlaylistQuery&, const std::string&)> check;  // afterwards: the program, the file
    const char* locale = "C";                                       // the user's locale while the case runs
};

// Each case builds its file with plain SQL, acts through the query, notes the message of an
// Exception, and compares the message and the whole table with what is expected. Comparing all
// rows, not just the one acted on, is what shows that no neighbour was changed or deleted.
TEST(RowIdentityTest, EveryWriteChangesTheRowActedOnAndOnlyIt)
{
    // INT PRIMARY KEY, unlike INTEGER PRIMARY KEY, does not make the column the row id, so it can
    // hold a REAL. Integer affinity keeps 2.9 as it is because the conversion would lose the
    // fraction. The first two rows then both show 2, and a write that looked for the shown key
    // would hit the row 'two'.
    const std::string realKeyTable = "CREATE TABLE PLIst (PLID INT PRIMARY KEY, " + kTextColumns +
                                     "); INSERT INTO PLIst (PLID, ATitel) VALUES "
                                     "(2.9, 'float row'), (2, 'two'), (3, 'three');";
    // A column without a type keeps the storage class of each value. Read as integers, 'abc' gives
    // 0 and ' 12 apples' gives 12, and the table also holds rows whose keys really are 0 and 12,
    // so a write by the shown number would land on the wrong row.
    const std::string untypedKeyTable =
        "CREATE TABLE PLIst (PLID, " + kTextColumns +
        "); INSERT INTO PLIst (PLID, ATitel) VALUES (1, 'one'), ('abc', 'text "
        "key'), (0, 'zero'), (' 12 apples', 'apples'), (12, 'twelve');";
    // With a key of two columns PLID is not the row id, and rows may share a PLID and differ in
    // the title alone. The title therefore has to be matched by all its bytes and its storage
    // class: 'ab' differs from 'ab', zero byte, 'cd', and the blob x'41' from the text 'A'.
    const std::string titleKeyTable =
        "CREATE TABLE PLIst (PLID INTEGER, " + kTextColumns + ", PRIMARY KEY (PLID, ATitel));";
    // The number passed to TypeTitle and DeleteRow is the row's position counted from 1, not its
    // PLID: 'abc' is row 2 and ' 12 apples' is row 4 of the untyped table.
    const Case cases[] = {
        {"a title on the row whose key is the REAL 2.9 (shown as 2)",
         realKeyTable,
         [](PlaylistQuery& q) { TypeTitle(q, 1, "typed"); },
         "",
         {"PLID=real 2.9, ATitel=text 'typed'", "PLID=int 2, ATitel=text 'two'",
          "PLID=int 3, ATitel=text 'three'"},
         [](PlaylistQuery& q, const std::string&) { EXPECT_EQ(q.Text("PLID"), "2"); }},
        {"deleting the row whose key is the REAL 2.9",
         realKeyTable,
         [](PlaylistQuery& q) { DeleteRow(q, 1); },
         "",
         {"PLID=int 2, ATitel=text 'two'", "PLID=int 3, ATitel=text 'three'"},
         nullptr},
        {"a title on the row whose untyped key is the text 'abc' (shown as 0)",
         untypedKeyTable,
         [](PlaylistQuery& q) { TypeTitle(q, 2, "typed"); },
         "",
         {"PLID=int 1, ATitel=text 'one'", "PLID=text 'abc', ATitel=text 'typed'",
          "PLID=int 0, ATitel=text 'zero'", "PLID=text ' 12 apples', ATitel=text 'apples'",
          "PLID=int 12, ATitel=text 'twelve'"},
         nullptr},
        {"deleting the row whose untyped key is the text ' 12 apples' (shown as 12)",
         untypedKeyTable,
         [](PlaylistQuery& q) { DeleteRow(q, 4); },
         "",
         {"PLID=int 1, ATitel=text 'one'", "PLID=text 'abc', ATitel=text 'text key'",
          "PLID=int 0, ATitel=text 'zero'", "PLID=int 12, ATitel=text 'twelve'"},
         nullptr},
        {"deleting a row whose title in the key holds a zero byte",
         titleKeyTable + "INSERT INTO PLIst (PLID, ATitel) VALUES (1, 'ab' || char(0) || 'cd'), (1, 'ab');",
         [](PlaylistQuery& q) { DeleteRow(q, 1); },
         "",
         {"PLID=int 1, ATitel=text 'ab'"},
         nullptr},
        {"a title on a row whose title in the key is a BLOB",
         titleKeyTable + "INSERT INTO PLIst (PLID, ATitel) VALUES (1, x'41'), (1, 'A');",
         [](PlaylistQuery& q) { TypeTitle(q, 1, "typed"); },
         "",
         {"PLID=int 1, ATitel=text 'typed'", "PLID=int 1, ATitel=text 'A'"},
         nullptr},
        {"a new row without PLID where INTEGER PRIMARY KEY DESC is no row id, then edited",
         "CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY DESC, " + kTextColumns +
             "); INSERT INTO PLIst (PLID, ATitel) VALUES (2, 'two');",
         [](PlaylistQuery& q) {
             // Written on the column, INTEGER PRIMARY KEY DESC is an ordinary key in SQLite and
             // accepts NULL, so the engine fills in no number. The row id is separate: 'two' has
             // row id 1 although its PLID is 2.
             AppendRow(q, "new");
             EXPECT_TRUE(q.Field("PLID").IsNull());  // what the file holds, not the row id 2
             // The edit has to find a row whose key is NULL. A condition PLID = NULL is never true
             // in SQL, so the key alone could not lead to this row.
             TypeTitle(q, 2, "newer");
         },
         "",
         {"PLID=int 2, ATitel=text 'two'", "PLID=null, ATitel=text 'newer'"},
         [](PlaylistQuery& q, const std::string&) { EXPECT_EQ(q.Text("PLID"), ""); }},
        {"a new row without PLID where PRIMARY KEY (PLID DESC) is the row id",
         "CREATE TABLE PLIst (PLID INTEGER, " + kTextColumns +
             ", PRIMARY KEY (PLID DESC)); INSERT INTO PLIst (PLID, ATitel) VALUES (5, 'five');",
         [](PlaylistQuery& q) {
             // As a table constraint, PRIMARY KEY (PLID DESC) on an INTEGER column does make it
             // the row id, so the engine numbers the new row one above the largest, 5 + 1 = 6. The
             // program must take over that number, which the check afterwards reads as "6".
             AppendRow(q, "new");
             TypeTitle(q, 2, "newer");
         },
         "",
         {"PLID=int 5, ATitel=text 'five'", "PLID=int 6, ATitel=text 'newer'"},
         [](PlaylistQuery& q, const std::string&) { EXPECT_EQ(q.Text("PLID"), "6"); }},
        {"PLID changed to another row's key under ON CONFLICT REPLACE",
         "CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY ON CONFLICT REPLACE, " + kTextColumns +
             "); INSERT INTO PLIst (PLID, ATitel) VALUES (1, 'one'), (2, 'two');",
         [](PlaylistQuery& q) {
             // The query stands on its first row after opening, so this gives row 1 the key of row
             // 2. Left to the table's own conflict rule, the engine would delete row 2 to make
             // room; the post has to fail with a constraint error instead and leave both rows.
             q.query->Edit();
             q.Field("PLID").SetAsString("2");
             q.query->Post();
         },
         std::string("SQL Error: ") + sqlite3_errstr(SQLITE_CONSTRAINT),
         {"PLID=int 1, ATitel=text 'one'", "PLID=int 2, ATitel=text 'two'"},
         [](PlaylistQuery& q, const std::string&) {
             // A failed post keeps the edit state and the typed value. The "2" is the text in the
             // edit buffer, while the row in the file still has PLID 1.
             EXPECT_EQ(q.query->State(), State::dsEdit);
             EXPECT_EQ(q.Text("PLID"), "2");
         }},
        {"a title on another row's title under UNIQUE ON CONFLICT REPLACE",
         "CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel TEXT UNIQUE ON CONFLICT REPLACE, APfad TEXT, "
         "ARegist TEXT, AOpenv TEXT, Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT);"
         "INSERT INTO PLIst (PLID, ATitel) VALUES (1, 'one'), (2, 'two');",
         [](PlaylistQuery& q) { TypeTitle(q, 1, "two"); },
         std::string("SQL Error: ") + sqlite3_errstr(SQLITE_CONSTRAINT),
         {"PLID=int 1, ATitel=text 'one'", "PLID=int 2, ATitel=text 'two'"},
         nullptr},
        {"a cleared text in a NOT NULL ON CONFLICT REPLACE column fails instead of taking the default",
         "CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel TEXT, APfad TEXT NOT NULL ON CONFLICT REPLACE "
         "DEFAULT 'default', ARegist TEXT, AOpenv TEXT, Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, "
         "Af6 "
         "TEXT); INSERT INTO PLIst (PLID, ATitel, APfad) VALUES (1, 'one', 'p');",
         [](PlaylistQuery& q) {
             // The cleared text reaches the engine as NULL, since an empty text would satisfy NOT
             // NULL. Under the column's REPLACE rule a NULL would silently become 'default', a
             // value the user never typed, so the expected result is an error and the old 'p'.
             q.query->Edit();
             q.Field("APfad").SetAsString("");
             q.query->Post();
         },
         std::string("SQL Error: ") + sqlite3_errstr(SQLITE_CONSTRAINT),
         {"PLID=int 1, ATitel=text 'one', APfad=text 'p'"},
         nullptr},
        {"a title on a row of a view: its base table is written, its INSTEAD OF trigger does not run",
         "CREATE TABLE Base (PLID INTEGER PRIMARY KEY, " + kTextColumns +
             "); CREATE VIEW PLIst AS SELECT * FROM Base; CREATE TABLE Log (what TEXT);"
             "CREATE TRIGGER Redirect INSTEAD OF UPDATE ON PLIst BEGIN INSERT INTO Log VALUES ('trigger'); "
             "END;"
             "INSERT INTO Base (PLID, ATitel) VALUES (1, 'one'), (2, 'two');",
         [](PlaylistQuery& q) { TypeTitle(q, 2, "typed"); },
         "",
         {"PLID=int 1, ATitel=text 'one'", "PLID=int 2, ATitel=text 'typed'"},
         [](PlaylistQuery&, const std::string& path) {
             // The trigger's only action is to add a row to Log, so a count of 0 shows it did not
             // run. The changed title is seen through the view in the rows compared later.
             EXPECT_EQ(test::QuerySql(path, "SELECT count(*) FROM Log"), (test::Rows{{"0"}}));
         }},
        {"a new row whose defaults are a bare word, NOT NULL and a BLOB",
         "CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel TEXT, APfad TEXT DEFAULT hello, ARegist TEXT "
         "NOT "
         "NULL DEFAULT unknown, AOpenv TEXT DEFAULT x'00ff41', Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 "
         "TEXT, "
         "Af6 TEXT);",
         [](PlaylistQuery& q) { AppendRow(q, "new"); },
         "",
         {"PLID=int 1, ATitel=text 'new', APfad=text 'hello', ARegist=text 'unknown', AOpenv=blob x'00ff41'"},
         [](PlaylistQuery& q, const std::string&) {
             // The values the engine filled in must show in the program right after the append,
             // without opening the query again.
             EXPECT_EQ(q.Text("APfad"), "hello");
             // The length is given because the value starts with a zero byte; built from the
             // literal alone, the string would be empty.
             EXPECT_EQ(q.Text("AOpenv"), std::string("\0\xff\x41", 3));
         }},
        {"a title typed into a generated column",
         "CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel TEXT GENERATED ALWAYS AS ('gen ' || APfad), "
         "APfad "
         "TEXT, ARegist TEXT, AOpenv TEXT, Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT);"
         "INSERT INTO PLIst (PLID, APfad) VALUES (1, 'p');",
         [](PlaylistQuery& q) { TypeTitle(q, 1, "typed"); },
         "ZQuery1 : Column \"ATitel\" cannot be changed",
         {"PLID=int 1, ATitel=text 'gen p', APfad=text 'p'"},
         [](PlaylistQuery& q, const std::string&) {
             // The refused title stays in the edit buffer, while the file keeps the generated
             // value 'gen p'.
             EXPECT_EQ(q.query->State(), State::dsEdit);
             EXPECT_EQ(q.Text("ATitel"), "typed");
         }},
        // Names compare as the engine compares them, ASCII letters only: in a
        // Turkish locale the C library's lower case of 'I' is not 'i'.
        {"a lower-case table in a Turkish locale: a title typed and a row added",
         kLowerCaseTable,
         [](PlaylistQuery& q) {
             // PLID holds a capital I, so it is the name that lower-casing by the Turkish rules
             // would fail to match with plid. Both an update and an insert are tried, since both
             // have to match fields with columns.
             TypeTitle(q, 1, "typed");
             AppendRow(q, "new");
         },
         "",
         {"plid=int 1, atitel=text 'typed'", "plid=int 2, atitel=text 'new'"},
         [](PlaylistQuery& q, const std::string&) { EXPECT_EQ(q.Text("PLID"), "2"); },
         "tr_TR.UTF-8"},
    };
    for (const Case& c : cases) {
        // The cases share one loop, so a failure is reported with the name of the case it belongs
        // to.
        SCOPED_TRACE(c.name);
        // The locales come with Debian's locales-all, which the test command installs.
        ASSERT_TRUE(std::setlocale(LC_ALL, c.locale)) << "no locale " << c.locale;
        TempDir dir;
        const std::string path = dir.File("playlist.db");
        ExecSql(path, c.fixture);
        std::string error;
        {
            // The block ends the query's life before the rows are compared, so what is read is
            // what the file holds once the program has let go of it.
            PlaylistQuery q(path);
            try {
                c.act(q);
            } catch (const Exception& e) {
                // An exception ends act at the step that threw, and the later steps are not run.
                // Where a case expects an empty error, a message caught here makes the comparison
                // below fail.
                error = e.Message();
            }
            if (c.check)
                c.check(q, path);
        }
        // The locale belongs to the whole process, so it is put back before the comparisons and
        // the next test.
        std::setlocale(LC_ALL, "C");
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(FileRows(path), c.rowsAfter);
    }
}

// A post that changes one small column of a row holding a large title does
// not copy the title: the row's new version shares it with the old one.
TEST(RowIdentityTest, PostOfAnotherColumnSharesTheLargeTitle)
{
    TempDir dir;
    const std::string path = dir.File("playlist.db");
    test::CreatePlaylist(path, 2);
    // The precision 1048576 makes SQLite's printf repeat the character that many times, giving a
    // title of 1 MiB. It is written before the query opens, so the query reads the large title.
    ExecSql(path, "UPDATE PLIst SET ATitel = printf('%.*c', 1048576, 't') WHERE PLID = 1;");
    PlaylistQuery q(path);
    const int title = q.Field("ATitel").ColumnIndex();
    // The address of the bytes is kept, not their content. An equal address after the post shows
    // that the new version of the row still points at the same memory, whereas a copy would
    // compare equal in content and go unnoticed.
    const char* before = q.query->CurrentCell(title).bytes.data();
    q.query->Edit();
    q.Field("APfad").SetAsString("/elsewhere.mp3");
    q.query->Post();
    EXPECT_EQ(q.query->CurrentCell(title).bytes.data(), before);
    EXPECT_EQ(q.query->CurrentCell(title).bytes.size(), 1048576u);
    // Reading the file as well shows that the title is whole there and that the small change
    // arrived.
    EXPECT_EQ(test::QuerySql(path, "SELECT length(ATitel), APfad FROM PLIst WHERE PLID = 1"),
              (test::Rows{{"1048576", "/elsewhere.mp3"}}));
}

// Numbers cross between the program and the engine in one form under every
// locale: GTK's start-up takes LC_NUMERIC from the environment, and a German
// one writes 1.5 as "1,5".
TEST(RowIdentityTest, NumbersNeverFollowTheLocale)
{
    // Without the locale there is nothing to test, so the test is skipped here, whereas the table
    // test above fails when one of its locales is missing.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE.UTF-8 locale (Debian package locales-all)";
    char probe[16];
    // Proves that the locale is in force and really writes a comma. With a locale that writes a
    // point, the test would pass without showing anything.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the locale's decimal mark is not a comma";

    TempDir dir;
    const std::string path = dir.File("playlist.db");
    // Column affinity decides the stored class: the key 2 becomes real 2, the default '2.5'
    // becomes real 2.5 in the DOUBLE column, and 0.25 becomes the text '0.25' in the TEXT column.
    // The old rows get explicit NULLs, so the defaults show up in the new row alone.
    ExecSql(path,
            "CREATE TABLE PLIst (PLID REAL PRIMARY KEY, " + kTextColumns +
                ", Score REAL DEFAULT 1.5, Ratio DOUBLE DEFAULT '2.5', Note TEXT DEFAULT 0.25);"
                "INSERT INTO PLIst (PLID, ATitel, Score, Ratio, Note) VALUES (2.5, 'a', NULL, NULL, NULL), "
                "(2, 'b', NULL, NULL, NULL);");
    {
        PlaylistQuery q(path);
        // The keys 2.5 and 2 both show as 2, so the title typed next can reach the right row only
        // through the exact REAL value.
        EXPECT_EQ(q.Text("PLID"), "2");
        TypeTitle(q, 1, "typed");  // found by the REAL 2.5
        // A REAL key is not the row id, so the new row keeps a NULL PLID. Its three defaults would
        // go wrong if a number passed through text with a comma on the way.
        AppendRow(q, "new");
    }
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(FileRows(path),
              (std::vector<std::string>{
                  "PLID=real 2.5, ATitel=text 'typed'", "PLID=real 2, ATitel=text 'b'",
                  "PLID=null, ATitel=text 'new', Score=real 1.5, Ratio=real 2.5, Note=text '0.25'"}));
}

}  // namespace
}  // namespace pe
