// The write-back on real database files: the statement texts that reach the
// engine, the values that land in the file (read back with a second
// connection), the one-row check with its savepoint, and the failures.
#include "data/WriteBack.h"

#include "data/ColumnKind.h"
#include "data/Defaults.h"
#include "data/DriverManager.h"
#include "data/Exceptions.h"
#include "data/QuoteIdentifier.h"
#include "data/SqliteApi.h"
#include "data/TZConnection.h"
#include "support/ReadOnlyFolder.h"
#include "support/StatementLog.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <set>
#include <stdexcept>

namespace pe {
namespace {

using test::Cell;
using test::ExecSql;
using test::QuerySql;
using test::Rows;
using test::TempDir;

using Value = OwnedCell;
using Values = std::vector<OwnedCell>;

// A default-constructed cell is the NULL cell, so `Values added(11)` further down is a whole row
// of NULLs, one for each PLIst column.
Value Null()
{
    return Value{};
}

Value Int(std::int64_t value)
{
    return OwnedCell::Integer(value);
}

Value Text(std::string value)
{
    return OwnedCell::Text(std::move(value));
}

Value Blob(std::string value)
{
    return OwnedCell::Blob(std::move(value));
}

// The type is compared together with every payload field, so the integer 42 and the text "42"
// count as different. The default tests rely on this to tell a converted value from an unconverted
// one.
bool SameValue(const Value& a, const Value& b)
{
    return a.type == b.type && a.integer == b.integer && a.real == b.real && a.bytes == b.bytes;
}

// The size test comes first because the three-iterator std::equal takes b to be at least as long
// as a and would read past its end otherwise.
bool SameRow(const Values& a, const Values& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameValue);
}

// A connection of the test's own (SQLite linked directly).
struct Db {
    sqlite3* db = nullptr;
    explicit Db(const std::string& path)
    {
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path);
    }
    // sqlite3_close refuses to close a handle that still has prepared statements, so users of Db
    // finalize theirs before the object leaves scope.
    ~Db() { sqlite3_close(db); }
};

// SQLite returns a null pointer for the origin, table, database and declared type of a column that
// is an expression. Building a std::string from null is undefined, so null becomes empty text
// here. `SELECT 1 AS PLID` thus has a label but no table name, which is how the write-back gets to
// see a query without a table.
std::string OrEmpty(const char* text)
{
    return text ? text : "";
}

// The result columns of a query, as the engine describes them.
std::vector<ResultColumn> ColumnsOf(const std::string& path, const std::string& sql)
{
    Db db(path);
    sqlite3_stmt* stmt = nullptr;
    // Preparing is enough to get the column descriptions; the query is not stepped, so a query on
    // an empty table describes its columns as well.
    if (sqlite3_prepare_v2(db.db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db.db));
    std::vector<ResultColumn> columns;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        ResultColumn c;
        // The label is the name after any AS, while the origin name is the column's own name in
        // its table. For `SELECT 1 AS PLID` only the label is filled.
        c.label = OrEmpty(sqlite3_column_name(stmt, i));
        c.originName = OrEmpty(sqlite3_column_origin_name(stmt, i));
        c.tableName = OrEmpty(sqlite3_column_table_name(stmt, i));
        c.databaseName = OrEmpty(sqlite3_column_database_name(stmt, i));
        c.type = ColumnTypeFromDeclaredType(OrEmpty(sqlite3_column_decltype(stmt, i)));
        columns.push_back(std::move(c));
    }
    sqlite3_finalize(stmt);
    return columns;
}

// Every row of a query with its values' storage classes.
std::vector<Values> ReadRows(const std::string& path, const std::string& sql)
{
    Db db(path);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db.db));
    std::vector<Values> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        Values row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            // The storage class is asked for before any value is fetched, because SQLite leaves
            // sqlite3_column_type undefined once an accessor has converted the value. Each case
            // then uses the accessor of its own class, so no conversion takes place.
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_NULL:
                row.push_back(Null());
                break;
            case SQLITE_INTEGER:
                row.push_back(Int(sqlite3_column_int64(stmt, i)));
                break;
            case SQLITE_FLOAT:
                row.push_back(OwnedCell::Real(sqlite3_column_double(stmt, i)));
                break;
            case SQLITE_TEXT: {
                // The text is fetched before its byte count, the order SQLite asks for. Taking the
                // length from the engine keeps zero bytes inside the text, which a plain C string
                // would cut off.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                row.push_back(
                    Text(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)))));
                break;
            }
            // SQLite has five storage classes and four are handled above, so what arrives here is
            // a BLOB.
            default: {
                const void* data = sqlite3_column_blob(stmt, i);
                row.push_back(Blob(std::string(static_cast<const char*>(data),
                                               static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)))));
            }
            }
        }
        rows.push_back(std::move(row));
    }
    // The statement must be gone before db is destroyed at the end of the function, or the close
    // would be refused and the read lock could stay on the file.
    sqlite3_finalize(stmt);
    return rows;
}

// Reads through a separate connection, so the row is what has been committed to the file, not what
// the program's connection holds in an open transaction. The cells come in table order: 0 is PLID,
// 1 ATitel, 2 APfad, 3 ARegist, 4 AOpenv, and 5 to 10 are Af1 to Af6. The tests index rows by
// these positions.
Values RowWithId(const std::string& path, int id)
{
    auto rows = ReadRows(path, "SELECT * FROM PLIst WHERE PLID=" + std::to_string(id));
    // No match and a repeated key both fail here, so a test cannot go on with an arbitrary row of
    // several.
    if (rows.size() != 1)
        throw std::runtime_error("no single row with PLID " + std::to_string(id));
    return rows[0];
}

// Statements prepared on a handle right now.
std::set<sqlite3_stmt*> PreparedOn(sqlite3* handle)
{
    std::set<sqlite3_stmt*> statements;
    // Passing null yields the handle's first statement, and passing a statement yields the one
    // after it. The pointers serve as identities: two equal sets mean that nothing was prepared or
    // finalized in between.
    for (sqlite3_stmt* s = sqlite3_next_stmt(handle, nullptr); s; s = sqlite3_next_stmt(handle, s))
        statements.insert(s);
    return statements;
}

// Builds the flags that Writer::Update takes, one per column, with 11 as the width of PLIst.
// Rewritten({1, 6}) marks ATitel and Af2, and an empty list marks nothing. An index must be below
// count, since the vector access is unchecked.
std::vector<bool> Rewritten(std::initializer_list<int> columns, std::size_t count = 11)
{
    std::vector<bool> flags(count, false);
    for (int c : columns)
        flags[static_cast<std::size_t>(c)] = true;
    return flags;
}

std::vector<std::string> Without(const std::vector<std::string>& texts, std::string_view prefix)
{
    std::vector<std::string> kept;
    for (const std::string& t : texts)
        if (t.rfind(prefix, 0) != 0)
            kept.push_back(t);
    return kept;
}

// Hands rows to a write-back the way the dataset does: as the record of a
// pending change over the row as read.
class Writer {
public:
    // KindsOf reads columns before the vector is moved into the write-back. Members are
    // initialized in the order of their declaration, so this holds only while layout_ is declared
    // ahead of writeBack_.
    Writer(TZConnection& connection, std::vector<ResultColumn> columns, std::string owner = {})
        : layout_(KindsOf(columns)), writeBack_(connection, std::move(columns), std::move(owner))
    {
    }

    // An edit of the row read as old; the columns marked rewritten were set
    // to their values in edited.
    bool Update(const Values& old, const Values& edited, const std::vector<bool>& rewritten)
    {
        PendingRow row = PendingRow::ForUpdate(layout_, Stored(old));
        // Only flagged columns reach the record. A cell that differs in edited without its flag is
        // ignored and keeps the value as read. The loop stops at the shorter of the two lists, so
        // a short flag list leaves the remaining columns untouched.
        for (std::size_t c = 0; c < edited.size() && c < rewritten.size(); ++c)
            if (rewritten[c])
                row.Set(static_cast<int>(c), edited[c]);
        return writeBack_.Update(row);
    }

    // A new row with the values of added; afterwards added holds what the
    // record holds, written or not.
    void Insert(Values& added)
    {
        // NULL cells are left unset instead of being set to NULL, like fields the user did not
        // fill in. A declared default or the engine's key can then take their place. An explicit 0
        // is not NULL and is set.
        PendingRow row = PendingRow::ForInsert(layout_);
        for (std::size_t c = 0; c < added.size(); ++c)
            if (!added[c].View().IsNull())
                row.Set(static_cast<int>(c), added[c]);
        // Copying in a destructor makes the record visible to the caller when the insert throws as
        // well, so tests can check what a failed insert left behind. The object is declared after
        // row and is therefore destroyed while row still exists.
        struct CopyBack {
            PendingRow& row;
            Values& added;
            ~CopyBack()
            {
                for (std::size_t c = 0; c < added.size(); ++c)
                    added[c] = OwnedCell::FromView(row.Value(static_cast<int>(c)));
            }
        } copyBack{row, added};
        writeBack_.Insert(row);
    }

    void Delete(const Values& old) { writeBack_.Delete(PendingRow::ForDelete(layout_, Stored(old))); }

    const RowLayout& Layout() const { return layout_; }

private:
    // Static because it runs in the constructor's initializer list, before any member exists.
    static RowLayout KindsOf(const std::vector<ResultColumn>& columns)
    {
        std::vector<ColumnKind> kinds;
        for (const ResultColumn& column : columns)
            kinds.push_back(column.type.kind);
        return RowLayout(std::move(kinds));
    }

    // The row as the row store holds a row read from the file.
    RowRef Stored(const Values& values) const
    {
        // The cells go in by position, so values must follow the column order the layout was made
        // from.
        RowBuilder builder(layout_);
        for (std::size_t c = 0; c < values.size(); ++c)
            builder.SetCell(static_cast<int>(c), values[c].View());
        return builder.Build(1);
    }

    RowLayout layout_;
    WriteBack writeBack_;
};

// Opens a program connection on the file.
void OpenConnection(TZConnection& connection, const std::string& path)
{
    // Each test opens its own connection, so the registration runs many times in one process. It
    // comes before Connect, as do the protocol and the file name, which Connect needs to find the
    // driver and the database.
    RegisterDatabaseDrivers();
    connection.SetProtocol("sqlite-3");
    connection.SetDatabase(path);
    connection.Connect();
}

// Compared with the log character by character, so spacing and quoting count: main is a plain
// lower-case name and stays bare, while the mixed-case names are quoted. OR ABORT in the statement
// overrides an ON CONFLICT clause in the table's definition, so a table declared with REPLACE
// cannot lose another row to this write.
constexpr const char* kTitleUpdate = "UPDATE OR ABORT main.\"PLIst\" SET \"ATitel\"=? WHERE \"PLID\"=?";
// All eleven columns are named whatever the row contains, with NULL bound for the empty ones.
// Every insert into the table therefore has the same text and can share one prepared statement.
constexpr const char* kInsert =
    "INSERT OR ABORT INTO main.\"PLIst\" "
    "(\"PLID\",\"ATitel\",\"APfad\",\"ARegist\",\"AOpenv\",\"Af1\",\"Af2\",\"Af3\","
    "\"Af4\",\"Af5\",\"Af6\") VALUES (?,?,?,?,?,?,?,?,?,?,?)";
// SQLite's DELETE has no conflict clause, hence no OR ABORT here.
constexpr const char* kDelete = "DELETE FROM main.\"PLIst\" WHERE \"PLID\"=?";
// The same eleven columns as the playlist, but PLID is an ordinary column: it can hold NULL and
// can repeat, which the tests of the key and of the one-row check make use of.
constexpr const char* kNoKeySchema =
    "CREATE TABLE PLIst (PLID INTEGER, ATitel TEXT, APfad TEXT, ARegist TEXT, AOpenv TEXT, Af1 TEXT, "
    "Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT);";

class WriteBackTest : public ::testing::Test {
protected:
    // Opens the program's connection on a file made by schemaSql (the
    // playlist with three rows when empty).
    void Open(const std::string& schemaSql = "")
    {
        if (schemaSql.empty())
            test::CreatePlaylist(path, 3);
        else
            ExecSql(path, schemaSql);
        OpenConnection(connection, path);
        // The log is attached before the writer exists, so it catches the first write's reading of
        // the table definition. ColumnsOf works on a connection of its own and leaves no trace in
        // the log.
        log = std::make_unique<test::StatementLog>(connection);
        ASSERT_TRUE(log->Available());
        writeBack = std::make_unique<Writer>(connection, ColumnsOf(path, "SELECT * FROM PLIst"));
    }

    void TearDown() override
    {
        // Both objects were built on the connection, so they are released while it still exists,
        // the writer first.
        writeBack.reset();
        log.reset();
    }

    // An outermost SAVEPOINT opens a transaction in SQLite. False here means that a write left its
    // savepoint or transaction unfinished.
    bool InAutocommit() { return sqlite3_get_autocommit(connection.Handle()) != 0; }

    // The message of the exception a write throws.
    template <typename Write> std::string FailureOf(Write write)
    {
        // Only EZSQLException is turned into text; an exception of another kind passes through and
        // fails the test. A write that succeeds gives "(no error)", so a comparison with an
        // expected message fails readably.
        try {
            write();
        } catch (const EZSQLException& e) {
            return e.Message();
        }
        return "(no error)";
    }

    // The initializer of path calls dir.File, so dir has to be declared first. Members are
    // destroyed in reverse order, so the connection is gone before the folder object.
    TempDir dir;
    std::string path = dir.File("playlist.db");
    TZConnection connection{nullptr};
    std::unique_ptr<test::StatementLog> log;
    std::unique_ptr<Writer> writeBack;
};

// ---------------------------------------------------------------------------
// Identifier quoting

struct QuoteCase {
    const char* name;
    const char* quoted;
};

TEST(QuoteIdentifierTest, QuotesEveryNameButPlainLowerCaseOnes)
{
    // A name stays bare if it consists of lower-case letters, digits and underscores, does not
    // begin with a digit and is no keyword. Keywords match as whole words: select is quoted,
    // selects is not. Inside quotes a double quote is doubled, so a"b becomes "a""b". Bytes
    // outside ASCII cause quoting too.
    const QuoteCase cases[] = {
        {"PLIst", "\"PLIst\""},
        {"PLID", "\"PLID\""},
        {"ATitel", "\"ATitel\""},
        {"Af6", "\"Af6\""},
        {"main", "main"},
        {"plid", "plid"},
        {"a_1", "a_1"},
        {"_x", "_x"},
        {"rowid", "rowid"},
        {"1abc", "\"1abc\""},
        {"9", "\"9\""},
        {"my col", "\"my col\""},
        {"a\"b", "\"a\"\"b\""},
        {"a-b", "\"a-b\""},
        {"t\xC3\xA4g", "\"t\xC3\xA4g\""},
        {"", "\"\""},
        {"select", "\"select\""},
        {"order", "\"order\""},
        {"Select", "\"Select\""},
        {"selects", "selects"},
        {"\"", "\"\"\"\""},
    };
    for (const QuoteCase& c : cases)
        EXPECT_EQ(QuoteIdentifier(c.name), c.quoted) << "name: " << c.name;
}

TEST(QuoteIdentifierTest, QuotesEveryKeywordOfTheEngine)
{
    // The words come from the linked engine itself, so keywords added by a newer SQLite are tested
    // without a change here.
    int count = sqlite3_keyword_count();
    // Without this a count of zero would skip the loop and let the test pass having checked
    // nothing.
    ASSERT_GT(count, 100);
    for (int i = 0; i < count; ++i) {
        const char* word = nullptr;
        int length = 0;
        ASSERT_EQ(sqlite3_keyword_name(i, &word, &length), SQLITE_OK);
        // SQLite does not terminate the word with a zero, so the length it reports must be used.
        std::string lower(word, static_cast<std::size_t>(length));
        // The engine lists its keywords in upper case, and upper case alone would already cause
        // quoting. Lowering them makes the keyword check the only reason left. The cast to
        // unsigned char is there because std::tolower is undefined for negative values.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(QuoteIdentifier(lower), "\"" + lower + "\"") << lower;
    }
}

// ---------------------------------------------------------------------------
// UPDATE

TEST_F(WriteBackTest, TitleChangeSendsOneColumnUpdateInsideSavepoint)
{
    Open();
    auto old = RowWithId(path, 2);
    auto edited = old;
    edited[1] = Text("New title");
    EXPECT_TRUE(writeBack->Update(old, edited, Rewritten({1})));

    // The definition with its schema cookie, the key, then the write with
    // the cookie checked inside the savepoint.
    const std::vector<std::string> expected = {
        "PRAGMA main.schema_version", "PRAGMA main.table_info('PLIst')", "PRAGMA main. table_info('PLIst')",
        "SAVEPOINT writeback",        "PRAGMA main.schema_version",      kTitleUpdate,
        "RELEASE writeback"};
    // The whole log is compared, so an extra statement, a changed order or a cookie check moved
    // out of the savepoint fails here.
    EXPECT_EQ(log->Statements(), expected);
    EXPECT_EQ(QuerySql(path, "SELECT PLID, ATitel FROM PLIst ORDER BY PLID"),
              (Rows{{"1", "Title 1"}, {"2", "New title"}, {"3", "Title 3"}}));
    EXPECT_TRUE(InAutocommit());
}

TEST_F(WriteBackTest, NothingIsSentWhenNoValueDiffers)
{
    Open();
    auto old = RowWithId(path, 1);
    auto same = old;
    // Re-typed with the same content.
    EXPECT_FALSE(writeBack->Update(old, same, Rewritten({0, 1, 2, 3})));
    // Not rewritten since read: unchanged without comparing, even if the
    // caller's copy differs.
    auto other = old;
    other[1] = Text("something else");
    EXPECT_FALSE(writeBack->Update(old, other, Rewritten({})));
    EXPECT_TRUE(log->Statements().empty());
    EXPECT_EQ(QuerySql(path, "SELECT ATitel FROM PLIst WHERE PLID=1"), (Rows{{"Title 1"}}));
}

TEST_F(WriteBackTest, OnlyChangedColumnsAreSet)
{
    Open();
    auto old = RowWithId(path, 3);
    auto edited = old;
    edited[1] = Text("T");
    edited[2] = old[2];      // rewritten, same content
    edited[6] = Text("f2");  // NULL -> value
    edited[9] = Null();      // NULL -> NULL
    EXPECT_TRUE(writeBack->Update(old, edited, Rewritten({1, 2, 6, 9})));
    // Four columns are flagged but two are set. Column 2 has its old content again and column 9
    // goes from NULL to NULL, so only 1 and 6 differ.
    EXPECT_EQ(Without(log->Statements(), "PRAGMA").at(1),
              "UPDATE OR ABORT main.\"PLIst\" SET \"ATitel\"=?,\"Af2\"=? WHERE \"PLID\"=?");
    EXPECT_EQ(QuerySql(path, "SELECT ATitel, APfad, Af2 FROM PLIst WHERE PLID=3"),
              (Rows{{"T", "/music/3.mp3", "f2"}}));
}

TEST_F(WriteBackTest, ChangedKeyIsSetAndTheRowFoundByItsOldValue)
{
    Open();
    auto old = RowWithId(path, 2);
    auto edited = old;
    // The statement has two parameters for the same column: SET takes the new 20 and WHERE the old
    // 2. Looking for the new value would find no row.
    edited[0] = Int(20);
    EXPECT_TRUE(writeBack->Update(old, edited, Rewritten({0})));
    EXPECT_EQ(Without(log->Statements(), "PRAGMA").at(1),
              "UPDATE OR ABORT main.\"PLIst\" SET \"PLID\"=? WHERE \"PLID\"=?");
}

TEST_F(WriteBackTest, ClearedTextBecomesNull)
{
    Open();
    auto old = RowWithId(path, 1);
    auto edited = old;
    edited[2] = Null();
    EXPECT_TRUE(writeBack->Update(old, edited, Rewritten({2})));
    // The storage class is queried because a NULL and an empty text would be easy to confuse by
    // their content.
    EXPECT_EQ(QuerySql(path, "SELECT typeof(APfad) FROM PLIst WHERE PLID=1"), (Rows{{"null"}}));
}

TEST_F(WriteBackTest, NumbersAndRawBytesKeepTheirValue)
{
    // Needs REAL and BLOB columns, which the playlist lacks, so the test makes its own table and
    // writer instead of calling Open.
    ExecSql(path, "CREATE TABLE Scores (id INTEGER PRIMARY KEY, score REAL, data BLOB);"
                  "INSERT INTO Scores VALUES (1, 1.0, X'00');");
    OpenConnection(connection, path);
    Writer scores(connection, ColumnsOf(path, "SELECT * FROM Scores"));
    Values old = {Int(1), OwnedCell::Real(1.0), Blob(std::string("\0", 1))};
    auto edited = old;
    edited[1].real = -2.125e-3;
    // The explicit length of 4 keeps the zero bytes at both ends; built from the literal alone,
    // the string would end at the first one.
    edited[2].bytes = std::string("\0\x01\xff\0", 4);
    EXPECT_TRUE(scores.Update(old, edited, {false, true, true}));
    // The engine compares the number itself, so the test does not depend on how a double is
    // printed as text. Both sides parse the same literal and get the same double.
    EXPECT_EQ(QuerySql(path, "SELECT typeof(score), score = -2.125e-3, data FROM Scores"),
              (Rows{{"real", "1", std::string("\0\x01\xff\0", 4)}}));
}

TEST_F(WriteBackTest, StatementsArePreparedOncePerTextAndReused)
{
    Open();
    auto first = RowWithId(path, 1);
    auto edited = first;
    edited[1] = Text("a");
    writeBack->Update(first, edited, Rewritten({1}));
    Values added(11);
    writeBack->Insert(added);
    writeBack->Delete(RowWithId(path, 3));
    // At this point each of the three kinds of write has run once, so every statement text that
    // the rounds below need has been prepared.
    const std::set<sqlite3_stmt*> afterFirstRound = PreparedOn(connection.Handle());

    log->Clear();
    for (int round = 0; round < 3; ++round) {
        auto row = RowWithId(path, 2);
        auto changed = row;
        changed[1] = Text("b" + std::to_string(round));
        writeBack->Update(row, changed, Rewritten({1}));
        Values another(11);
        writeBack->Insert(another);
        // The insert above put the engine's key into another, so this delete finds the row just
        // added and the table has the same size after each round.
        writeBack->Delete(another);
    }
    // The same pointers, not merely as many: a statement finalized and prepared again would
    // usually show up as a different one.
    EXPECT_EQ(PreparedOn(connection.Handle()), afterFirstRound);
    // The three writes, the savepoint statements and the schema cookie's,
    // nothing else.
    EXPECT_EQ(afterFirstRound.size(), 7u);
    const auto& sent = log->Statements();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), kTitleUpdate), 3);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), kInsert), 3);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), kDelete), 3);
    // Three rounds of three writes make nine savepoints, each released once, with one cookie check
    // apiece.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "SAVEPOINT writeback"), 9);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "RELEASE writeback"), 9);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "PRAGMA main.schema_version"), 9);
    // Nine writes of four statements each: SAVEPOINT, cookie check, write, RELEASE. That is 36,
    // which leaves no room for another read of the table definition.
    EXPECT_EQ(sent.size(), 36u) << "no PRAGMA after the first write but the schema cookie's";
}

TEST_F(WriteBackTest, NullKeyIsMatchedWithIsNull)
{
    Open(std::string(kNoKeySchema) +
         "INSERT INTO PLIst (PLID, ATitel) VALUES (NULL, 'nameless'), (1, 'one'), (2, 'two');");
    // Of the three rows only 'nameless' has a NULL key. In SQL a comparison `PLID=?` with NULL
    // bound is never true, so the write must spell the test as IS NULL, and the statement text
    // depends on the key's value.
    auto rows = ReadRows(path, "SELECT * FROM PLIst WHERE PLID IS NULL");
    ASSERT_EQ(rows.size(), 1u);
    auto edited = rows[0];
    edited[1] = Text("found");
    EXPECT_TRUE(writeBack->Update(rows[0], edited, Rewritten({1})));
    EXPECT_EQ(Without(log->Statements(), "PRAGMA").at(1),
              "UPDATE OR ABORT main.\"PLIst\" SET \"ATitel\"=? WHERE \"PLID\" IS NULL");

    // Emptied so that index 1 below is the delete and not the update before it.
    log->Clear();
    writeBack->Delete(edited);
    EXPECT_EQ(Without(log->Statements(), "PRAGMA").at(1),
              "DELETE FROM main.\"PLIst\" WHERE \"PLID\" IS NULL");
}

TEST_F(WriteBackTest, WithoutPrimaryKeyTheTextColumnsNeverEnterTheWhereClause)
{
    Open(std::string(kNoKeySchema) + "INSERT INTO PLIst (PLID, ATitel, APfad) VALUES (7, 'x', 'y');");
    auto old = RowWithId(path, 7);
    writeBack->Delete(old);
    // PLID, the one INTEGER column of this schema, is the whole key, and the text comes out the
    // same as for a table with a primary key. ATitel and APfad hold values here but are not
    // compared.
    EXPECT_EQ(Without(log->Statements(), "PRAGMA").at(1), kDelete);
    EXPECT_EQ(QuerySql(path, "SELECT count(*) FROM PLIst"), (Rows{{"0"}}));
}

TEST_F(WriteBackTest, KeyNotAmongTheColumnsMakesEveryColumnAKey)
{
    test::CreatePlaylist(path, 2);
    OpenConnection(connection, path);
    test::StatementLog statements(connection);
    // PLID is the table's key but is not selected, so the write-back has no value to find the row
    // by and falls back on both selected columns.
    Writer titles(connection, ColumnsOf(path, "SELECT ATitel, APfad FROM PLIst"));
    Values old = {Text("Title 2"), Text("/music/2.mp3")};
    Values edited = {Text("Renamed"), Text("/music/2.mp3")};
    EXPECT_TRUE(titles.Update(old, edited, {true, false}));
    // WHERE takes the old title, "Title 2", and the unchanged path. Both are needed in the row as
    // read, although only the title is set.
    EXPECT_EQ(Without(statements.Statements(), "PRAGMA").at(1),
              "UPDATE OR ABORT main.\"PLIst\" SET \"ATitel\"=? WHERE \"ATitel\"=? AND \"APfad\"=?");
    EXPECT_EQ(QuerySql(path, "SELECT ATitel FROM PLIst ORDER BY PLID"), (Rows{{"Title 1"}, {"Renamed"}}));
}

TEST_F(WriteBackTest, QuotesInTheTableNameAreEscaped)
{
    ExecSql(path, "CREATE TABLE \"it's \"\"mine\"\"\" (id INTEGER PRIMARY KEY, t TEXT);"
                  "INSERT INTO \"it's \"\"mine\"\"\" VALUES (1, 'a');");
    OpenConnection(connection, path);
    test::StatementLog statements(connection);
    Writer write(connection, ColumnsOf(path, "SELECT * FROM \"it's \"\"mine\"\"\""));
    Values old = {Int(1), Text("a")};
    Values edited = {Int(1), Text("b")};
    EXPECT_TRUE(write.Update(old, edited, {false, true}));
    EXPECT_EQ(
        statements.Statements(),
        (std::vector<std::string>{
            "PRAGMA main.schema_version", "PRAGMA main.table_info('it''s \"mine\"')",
            "PRAGMA main. table_info('it''s \"mine\"')", "SAVEPOINT writeback", "PRAGMA main.schema_version",
            "UPDATE OR ABORT main.\"it's \"\"mine\"\"\" SET t=? WHERE id=?", "RELEASE writeback"}));
    EXPECT_EQ(QuerySql(path, "SELECT t FROM \"it's \"\"mine\"\"\""), (Rows{{"b"}}));
}

// ---------------------------------------------------------------------------
// INSERT

TEST_F(WriteBackTest, InsertBindsEveryColumnAndReadsTheEngineKeyBack)
{
    Open();
    Values added(11);
    added[1] = Text("Fresh");
    writeBack->Insert(added);
    // PLID is in the column list with NULL bound to it, which makes SQLite assign a row number to
    // an INTEGER PRIMARY KEY.
    EXPECT_EQ(Without(log->Statements(), "PRAGMA"),
              (std::vector<std::string>{"SAVEPOINT writeback", kInsert, "RELEASE writeback"}));
    ASSERT_EQ(added[0].type, CellView::Type::Integer);
    // The playlist has keys 1 to 3, and SQLite takes one more than the largest.
    EXPECT_EQ(added[0].integer, 4);
    EXPECT_EQ(QuerySql(path, "SELECT PLID, ATitel, APfad FROM PLIst WHERE PLID=4"),
              (Rows{{"4", "Fresh", std::nullopt}}));

    // A second edit of the new row updates the stored row.
    auto edited = added;
    edited[1] = Text("Fresher");
    // The inserted row serves as the row as read, so this works only because its key was read
    // back; with PLID still NULL the WHERE clause would miss the stored row.
    EXPECT_TRUE(writeBack->Update(added, edited, Rewritten({1})));
    EXPECT_EQ(QuerySql(path, "SELECT ATitel FROM PLIst WHERE PLID=4"), (Rows{{"Fresher"}}));
    EXPECT_EQ(QuerySql(path, "SELECT count(*) FROM PLIst"), (Rows{{"4"}}));
}

TEST_F(WriteBackTest, InsertWithZeroKeyKeepsTheStoredKey)
{
    Open();
    Values added(11);
    // Zero is a value, not an absent key: it is set in the record and bound, and SQLite assigns a
    // number only for NULL.
    added[0] = Int(0);
    writeBack->Insert(added);
    // An explicit 0 is stored as 0, which is also what the engine reports.
    EXPECT_EQ(added[0].integer, 0);
    EXPECT_EQ(QuerySql(path, "SELECT count(*) FROM PLIst WHERE PLID=0"), (Rows{{"1"}}));
}

TEST_F(WriteBackTest, KeyIsReadBackOnlyForTheRowidColumn)
{
    // A BIGINT primary key is no alias of the row number: NULL stays NULL in
    // the file, and the row in memory must not claim another key.
    Open("CREATE TABLE PLIst (PLID BIGINT PRIMARY KEY, ATitel TEXT, APfad TEXT, ARegist TEXT, AOpenv TEXT, "
         "Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT);");
    Values added(11);
    added[1] = Text("keyless");
    writeBack->Insert(added);
    // SQLite accepts NULL in a primary key that is not the row number, so the insert succeeds and
    // the record keeps what the file holds.
    EXPECT_TRUE(added[0].View().IsNull());
    EXPECT_EQ(QuerySql(path, "SELECT PLID, ATitel FROM PLIst"), (Rows{{std::nullopt, "keyless"}}));
}

TEST_F(WriteBackTest, ADefaultEndingInALineCommentKeepsTheDefaultsAfterIt)
{
    Open("CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel TEXT DEFAULT (1 -- note\n), APfad TEXT "
         "DEFAULT 'p', ARegist TEXT, AOpenv TEXT, Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 "
         "TEXT);");
    // The comment in the first default runs to the end of its line. Should that line break be lost
    // when the defaults are joined into one query, the comment would swallow the comma and 'p'
    // after it. The 1 is read back as text because ATitel is a TEXT column.
    Values added(11);
    writeBack->Insert(added);
    EXPECT_EQ(QuerySql(path, "SELECT ATitel, APfad FROM PLIst"), (Rows{{"1", "p"}}));
}

TEST_F(WriteBackTest, DeclaredDefaultsFillTheNullColumns)
{
    Open("CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY DEFAULT 'not a number', ATitel TEXT DEFAULT "
         "'untitled', "
         "APfad TEXT DEFAULT (upper('x') || 'y'), ARegist TEXT DEFAULT 42, AOpenv TEXT, Af1 TEXT, "
         "Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT DEFAULT 'kept');");
    Values added(11);
    // Af6 declares the default 'kept', but a value set by the user wins, so five columns have
    // defaults and the query below asks for four.
    added[10] = Text("typed");
    writeBack->Insert(added);

    // The text that is no number cannot go into PLID, which gets the
    // engine's key instead; a typed value keeps its column out of the query.
    EXPECT_EQ(Without(log->Statements(), "PRAGMA"),
              (std::vector<std::string>{"SELECT 'not a number','untitled',upper('x') || 'y',42",
                                        "SAVEPOINT writeback", kInsert, "RELEASE writeback"}));
    // The results take the kind of their column: 42 is declared as a number but ARegist is TEXT,
    // so the record holds "42". PLID is 1 because the table was empty.
    EXPECT_TRUE(SameRow(added, {Int(1), Text("untitled"), Text("Xy"), Text("42"), Null(), Null(), Null(),
                                Null(), Null(), Null(), Text("typed")}));
    EXPECT_EQ(QuerySql(path, "SELECT * FROM PLIst"),
              (Rows{{"1", "untitled", "Xy", "42", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                     std::nullopt, std::nullopt, "typed"}}));
}

TEST(BareWordDefaultTest, AnIdentifierIsTheTextTheEngineStores)
{
    // SQLite stores an unquoted word after DEFAULT as text, yet the same word in a SELECT would be
    // taken for a column name. Such words must be recognized and kept out of the defaults query.
    // An identifier gives its text with the quoting removed and doubled quotes halved. Literals,
    // expressions and malformed quoting give no value; the literal words NULL, true and
    // CURRENT_TIMESTAMP do so in either case.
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
TEST_F(WriteBackTest, DefaultsAreStoredAsTheEngineStoresThem)
{
    Open("CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel TEXT DEFAULT 'untitled', APfad TEXT NOT NULL "
         "DEFAULT unknown, ARegist TEXT DEFAULT x'00ff41', AOpenv TEXT DEFAULT abc, Af1 TEXT DEFAULT \"dq\", "
         "Af2 TEXT DEFAULT [br], Af3 TEXT DEFAULT true, Af4 TEXT DEFAULT 1.5, Af5 TEXT, Af6 TEXT);");
    Values added(11);
    added[5] = Text("typed");
    writeBack->Insert(added);
    // Six of the eight defaults besides the typed Af1 would be too many: the bare words unknown,
    // abc and [br] are filled in without the engine, and "dq" is not needed, so four expressions
    // remain.
    EXPECT_EQ(Without(log->Statements(), "PRAGMA"),
              (std::vector<std::string>{"SELECT 'untitled',x'00ff41',true,1.5", "SAVEPOINT writeback",
                                        kInsert, "RELEASE writeback"}));
    // true is evaluated to the integer 1 and becomes the text "1" in its TEXT column, and 1.5
    // becomes "1.5". The BLOB stays a BLOB, since TEXT affinity does not convert it.
    EXPECT_TRUE(
        SameRow(added, {Int(1), Text("untitled"), Text("unknown"), Blob(std::string("\0\xff\x41", 3)),
                        Text("abc"), Text("typed"), Text("br"), Text("1"), Text("1.5"), Null(), Null()}));
    EXPECT_EQ(QuerySql(path, "SELECT typeof(ATitel), APfad, typeof(ARegist), hex(ARegist), AOpenv, Af1, Af2, "
                             "Af3, Af4 FROM PLIst"),
              (Rows{{"text", "unknown", "blob", "00FF41", "abc", "typed", "br", "1", "1.5"}}));

    // The engine's own insert of the same row stores the same values.
    ExecSql(path, "INSERT INTO PLIst (Af1) VALUES ('typed');");
    // Both rows are joined into one text each, and a single distinct text means they agree. Af5
    // and Af6 are left out because they have no default, and one NULL would turn the whole
    // concatenation into NULL.
    EXPECT_EQ(QuerySql(path,
                       "SELECT count(DISTINCT ATitel || APfad || hex(ARegist) || AOpenv || Af2 || Af3 || "
                       "Af4 || typeof(ARegist)) FROM PLIst"),
              (Rows{{"1"}}));
}

TEST_F(WriteBackTest, ADefaultThatFailsFailsThePostAndWritesNothing)
{
    // A default the library cannot compute (a function it lacks, in a table
    // made elsewhere): the row must not go in with that column NULL.
    Open(
        "CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel TEXT DEFAULT 'untitled', APfad TEXT DEFAULT 5, "
        "ARegist TEXT, AOpenv TEXT, Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT);"
        "PRAGMA writable_schema = ON;"
        "UPDATE sqlite_master SET sql = replace(sql, 'DEFAULT 5', 'DEFAULT (nosuchfunc())') WHERE name = "
        "'PLIst';");
    // The writer is dropped before its connection closes, and the log and the writer are made anew
    // on the reopened one.
    writeBack.reset();
    connection.Disconnect();
    OpenConnection(connection, path);
    log = std::make_unique<test::StatementLog>(connection);
    writeBack = std::make_unique<Writer>(connection, ColumnsOf(path, "SELECT * FROM PLIst"));

    Values added(11);
    added[3] = Text("typed");
    // A copy to compare with, since Insert writes the record back into added even when it throws.
    const Values handedIn = added;
    EXPECT_EQ(FailureOf([&] { writeBack->Insert(added); }),
              "SQL Error: " + std::string(sqlite3_errstr(SQLITE_ERROR)));
    // The default 'untitled' could have been computed but is not in the row either: no default is
    // kept when one of them fails.
    EXPECT_TRUE(SameRow(added, handedIn));
    // The defaults are read before the savepoint is opened, so a failure there leaves nothing to
    // undo.
    EXPECT_TRUE(Without(log->Statements(), "PRAGMA").empty());
    EXPECT_EQ(QuerySql(path, "SELECT count(*) FROM PLIst"), (Rows{{"0"}}));
    EXPECT_TRUE(InAutocommit());
}

// One input of ReadDefaultValues with its outcome. The kinds stand for the target columns, one per
// result column, and values counts only where runs is true.
struct DefaultsCase {
    const char* sql;
    std::vector<ColumnKind> kinds;
    bool runs;
    Values values;
};

// The refused texts cover broken syntax, a write inside a SELECT, a second statement after the
// first, a lone statement that writes, and two results for one expected column. The last is
// harmless SQL but could not be assigned to columns.
TEST_F(WriteBackTest, DefaultsQueryRunsOnlyAsOneReadOnlyStatement)
{
    Open();
    // The long query shows the conversions. For a Long, '42' gives 42, ' 0x1F ' gives 31 (16 + 15,
    // blanks ignored) and 2.0 gives 2, while 'abc', 2.5 and a BLOB give NULL. 300 does not fit a
    // Byte and gives NULL. Numbers become text for an AsciiStream, which keeps a BLOB as it is.
    // For a Double, ' 2.5e1 ' gives 25, but '1,5' with a comma gives NULL.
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
        // Cleared for each case, so that the check for an empty log below speaks of this text
        // alone.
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
            // A refused text is not started at all; being run and undone would leave an entry in
            // the log.
            EXPECT_TRUE(log->Statements().empty()) << c.sql;
        }
    }
    EXPECT_EQ(QuerySql(path, "SELECT count(*) FROM PLIst"), (Rows{{"3"}}));
}

// ---------------------------------------------------------------------------
// The one-row check and the savepoint

TEST_F(WriteBackTest, RepeatedKeyWithoutPrimaryKeyIsUndoneInsideTheSavepoint)
{
    Open(std::string(kNoKeySchema) +
         "INSERT INTO PLIst (PLID, ATitel) VALUES (5, 'first'), (5, 'second'), (6, 'other');");
    auto rows = ReadRows(path, "SELECT * FROM PLIst WHERE PLID=5");
    // Both rows with PLID 5 match the WHERE clause, so the update and the delete each hit two rows
    // where exactly one is required.
    auto edited = rows[0];
    edited[1] = Text("overwritten");
    EXPECT_THROW(writeBack->Update(rows[0], edited, Rewritten({1})), EZSQLException);
    EXPECT_THROW(writeBack->Delete(rows[0]), EZSQLException);
    // Each write is undone inside its savepoint; the transaction is never
    // rolled back as a whole.
    EXPECT_EQ(std::count(log->Statements().begin(), log->Statements().end(), "ROLLBACK TO writeback"), 2);
    // Whole texts are compared, so "ROLLBACK TO writeback" does not count as "ROLLBACK".
    EXPECT_EQ(std::count(log->Statements().begin(), log->Statements().end(), "ROLLBACK"), 0);
}

TEST_F(WriteBackTest, LockedFileAtCommitFailsAndLeavesNoTransactionOpen)
{
    Open();
    auto old = RowWithId(path, 1);
    auto edited = old;
    edited[1] = Text("blocked");
    {
        // Another process reading the file keeps the change from being
        // committed.
        Db reader(path);
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(reader.db, "SELECT * FROM PLIst", -1, &stmt, nullptr), SQLITE_OK);
        // One step leaves the query unfinished, and an unfinished read holds a shared lock. With a
        // rollback journal, a commit has to wait until all such locks are gone.
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        // The update itself goes through; releasing the outermost savepoint is the commit, and
        // that is where SQLITE_BUSY comes up.
        EXPECT_EQ(FailureOf([&] { writeBack->Update(old, edited, Rewritten({1})); }),
                  "SQL Error: " + std::string(sqlite3_errstr(SQLITE_BUSY)));
        // SQLite keeps the transaction open when a commit fails with SQLITE_BUSY. The write-back
        // has to roll it back itself, or later writes would pile up in it uncommitted.
        EXPECT_TRUE(InAutocommit());
        // Ends the read lock, which lets the next write commit, and allows the reader's handle to
        // close.
        sqlite3_finalize(stmt);
    }
    EXPECT_EQ(QuerySql(path, "SELECT ATitel FROM PLIst WHERE PLID=1"), (Rows{{"Title 1"}}));

    // The next write is committed at once, and survives closing.
    EXPECT_TRUE(writeBack->Update(old, edited, Rewritten({1})));
    EXPECT_EQ(QuerySql(path, "SELECT ATitel FROM PLIst WHERE PLID=1"), (Rows{{"blocked"}}));
    writeBack.reset();
    connection.Disconnect();
    EXPECT_EQ(QuerySql(path, "SELECT ATitel FROM PLIst WHERE PLID=1"), (Rows{{"blocked"}}));
}

TEST_F(WriteBackTest, WritesLeaveTheOpenQueryReadable)
{
    test::CreatePlaylist(path, 5);
    OpenConnection(connection, path);
    Writer rows(connection, ColumnsOf(path, "SELECT * FROM PLIst"));
    // Read while the row still exists and deleted behind the writer's back on the next line, so
    // that the later Delete refers to a row no longer in the file.
    auto gone = RowWithId(path, 5);
    ExecSql(path, "DELETE FROM PLIst WHERE PLID=5;");
    // The query's own statement, half read, as while the grid shows rows.
    sqlite3_stmt* query = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(connection.Handle(), "SELECT PLID FROM PLIst", -1, &query, nullptr),
              SQLITE_OK);
    // The two steps consume PLID 1 and 2, leaving 3 and 4 to be read after the writes.
    ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
    ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);

    auto old = RowWithId(path, 1);
    auto edited = old;
    edited[1] = Text("while reading");
    EXPECT_TRUE(rows.Update(old, edited, Rewritten({1})));
    // No row is hit, which fails the one-row check just as two rows would. The undo stays within
    // the savepoint and must not end the open query.
    EXPECT_THROW(rows.Delete(gone), EZSQLException);

    std::vector<int> rest;
    while (sqlite3_step(query) == SQLITE_ROW)
        rest.push_back(sqlite3_column_int(query, 0));
    sqlite3_finalize(query);
    EXPECT_EQ(rest, (std::vector<int>{3, 4}));
    // An open read does not switch autocommit off, so this still shows that neither write left a
    // transaction behind.
    EXPECT_TRUE(InAutocommit());
    EXPECT_EQ(QuerySql(path, "SELECT ATitel FROM PLIst WHERE PLID=1"), (Rows{{"while reading"}}));
}

// ---------------------------------------------------------------------------
// The table's definition changed by another program

// What another program does while the window is open: the table rebuilt
// with PLID no longer the row id, and other rows in it.
constexpr const char* kRebuild =
    "DROP TABLE PLIst; CREATE TABLE PLIst (PLID INTEGER, ATitel TEXT, APfad TEXT, ARegist TEXT, AOpenv TEXT, "
    "Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT);"
    "INSERT INTO PLIst (PLID, ATitel) VALUES (1, 'a'), (2, 'b'), (4, 'four');";
// PLID 1 and 2 exist in the playlist before the rebuild as well, so a write using an old key would
// find a row here and show up as a changed title.
const Rows kRebuiltRows = {{"1", "a"}, {"2", "b"}, {"4", "four"}};

// Builds the expected message with the owner's name and " : " in front. Without an owner the
// separator is missing too, so that caller cuts off the first three characters.
std::string DefinitionChanged(const std::string& owner)
{
    return owner + " : Another program changed the database's table definitions after table \"PLIst\" was "
                   "read; nothing was written. Restart the program to edit the table as it is now";
}

TEST_F(WriteBackTest, DefinitionChangedSinceReadRefusesEveryWriteAndWritesNothing)
{
    Open();
    // A second writer on the fixture's connection, this one with an owner name. The fixture's own
    // writer stays without a name and is used for the last message.
    Writer owned(connection, ColumnsOf(path, "SELECT * FROM PLIst"), "ZQuery1");
    // A first write reads the definition and forms the key and statements.
    auto old = RowWithId(path, 1);
    auto edited = old;
    edited[1] = Text("before");
    EXPECT_TRUE(owned.Update(old, edited, Rewritten({1})));
    Values first(11);
    first[1] = Text("first new");
    owned.Insert(first);
    ASSERT_EQ(first[0].integer, 4);

    ExecSql(path, kRebuild);
    log->Clear();
    // Returns the text only for EDatabaseError; a failure of another type gets a prefix and a
    // success gives "written". Comparing the text therefore checks the type of the exception as
    // well.
    auto message = [](const std::function<void()>& write) {
        try {
            write();
        } catch (const EDatabaseError& e) {
            return e.Message();
        } catch (const Exception& e) {
            return std::string("other error: ") + e.Message();
        }
        return std::string("written");
    };
    // The title in row2 is not the one in the file, which does not matter: the writer finds rows
    // by PLID, and a row with PLID 2 exists in the rebuilt table.
    auto row2 = edited;
    row2[0] = Int(2);
    auto typed = row2;
    typed[1] = Text("typed");
    EXPECT_EQ(message([&] { owned.Update(row2, typed, Rewritten({1})); }), DefinitionChanged("ZQuery1"));
    // The user's new row without PLID: no key is made up for it, and it is
    // left as handed in.
    Values added(11);
    added[1] = Text("new");
    EXPECT_EQ(message([&] { owned.Insert(added); }), DefinitionChanged("ZQuery1"));
    EXPECT_TRUE(added[0].View().IsNull());
    EXPECT_TRUE(SameValue(added[1], Text("new")));
    EXPECT_EQ(message([&] { owned.Delete(row2); }), DefinitionChanged("ZQuery1"));
    // Without an owner the message stands alone.
    EXPECT_EQ(message([&] { writeBack->Delete(row2); }),
              DefinitionChanged("").substr(std::string(" : ").size()));

    // Each write stopped at the check inside its savepoint.
    for (const std::string& sql : log->Statements())
        EXPECT_TRUE(sql.rfind("SAVEPOINT", 0) == 0 || sql == "PRAGMA main.schema_version" ||
                    sql.rfind("ROLLBACK TO", 0) == 0 || sql.rfind("RELEASE", 0) == 0 ||
                    sql.rfind("PRAGMA main. table_info", 0) == 0)
            << sql;
    EXPECT_TRUE(InAutocommit());
    EXPECT_EQ(QuerySql(path, "SELECT PLID, ATitel FROM PLIst"), kRebuiltRows);
}

TEST_F(WriteBackTest, DefinitionChangedBeforeTheFirstWriteIsFoundToo)
{
    // The definition is read at the first write here, but the kept one of
    // the connection is older: it was read when the rows were.
    Open();
    // Makes the connection keep the definition as it is before the rebuild. Without this call the
    // first write would read the rebuilt table and have no older state to compare it with.
    connection.TableInfo("main", "PLIst");
    ExecSql(path, kRebuild);
    Values added(11);
    added[1] = Text("new");
    EXPECT_THROW(writeBack->Insert(added), EDatabaseError);
    EXPECT_TRUE(added[0].View().IsNull());
    EXPECT_EQ(QuerySql(path, "SELECT PLID, ATitel FROM PLIst"), kRebuiltRows);
}

// Shared between the test and the trace callback. The handle is borrowed from a Db in the test,
// and result stays -1 until the change has been tried.
struct Race {
    sqlite3* other = nullptr;
    bool started = false;
    int result = -1;  // of the other program's change
};

// Runs the other program's change once, as the write statement starts:
// after the cookie was checked inside the savepoint.
int ChangeAsTheWriteStarts(unsigned, void* context, void* statement, void*)
{
    auto* race = static_cast<Race*>(context);
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (!race->started && sql && std::strncmp(sql, "UPDATE", 6) == 0) {
        race->started = true;
        // The change goes through the other connection, since a trace callback must not use the
        // connection it is called for. sqlite3_exec stops at the first failing statement, so if
        // the DROP is refused nothing of the rebuild happens.
        race->result = sqlite3_exec(race->other, kRebuild, nullptr, nullptr, nullptr);
    }
    return 0;
}

// The check and the write are one step for every other program: while the
// savepoint holds what the check read, the engine either keeps another
// program's change of the definition out until the write is done (a
// rollback journal: the other commit fails while the read lock stands) or
// fails the write (a write-ahead log: a snapshot overtaken by another commit
// cannot write). The write never lands on the rebuilt table.
TEST(DefinitionRaceTest, ChangeAsTheWriteStartsNeverTakesTheWrite)
{
    for (const char* journal : {"DELETE", "WAL"}) {
        SCOPED_TRACE(journal);
        TempDir dir;
        const std::string path = dir.File("playlist.db");
        test::CreatePlaylist(path, 3);
        // The WAL mode is recorded in the file itself, so the connections opened afterwards use it
        // without being told.
        ExecSql(path, std::string("PRAGMA journal_mode = ") + journal + ";");
        TZConnection connection{nullptr};
        OpenConnection(connection, path);
        Writer writer(connection, ColumnsOf(path, "SELECT * FROM PLIst"));
        Db other(path);
        Race race{other.db};
        const SqliteApi& api = connection.Api();
        ASSERT_NE(api.trace_v2, nullptr);
        // Set on the program's connection through the function table that connection uses, whose
        // entry was checked for null above. The callback receives race by address, so race has to
        // outlive the trace.
        api.trace_v2(connection.Handle(), SQLITE_TRACE_STMT, ChangeAsTheWriteStarts, &race);

        auto old = RowWithId(path, 2);
        auto edited = old;
        edited[1] = Text("typed");
        // Stays empty if the write succeeds, which the branches below use to tell the two outcomes
        // apart.
        std::string error;
        try {
            writer.Update(old, edited, Rewritten({1}));
        } catch (const Exception& e) {
            error = e.Message();
        }
        // The trace is removed before race and other go out of scope at the end of the pass, and
        // before the checks, so the callback cannot run on them later.
        api.trace_v2(connection.Handle(), 0, nullptr, nullptr);
        // If no UPDATE was started, the change was not tried either, and the checks below would
        // have nothing to judge.
        ASSERT_TRUE(race.started);
        EXPECT_TRUE(sqlite3_get_autocommit(connection.Handle()) != 0);
        if (race.result == SQLITE_OK) {
            // The other program's table, untouched by the write.
            EXPECT_EQ(error, "SQL Error: " + std::string(sqlite3_errstr(SQLITE_BUSY)));
            EXPECT_EQ(QuerySql(path, "SELECT PLID, ATitel FROM PLIst"), kRebuiltRows);
        } else {
            // The other program was kept out; the write went to the table it
            // was made for.
            EXPECT_EQ(race.result, SQLITE_BUSY);
            EXPECT_EQ(error, "");
            EXPECT_EQ(QuerySql(path, "SELECT PLID, ATitel FROM PLIst ORDER BY PLID"),
                      (Rows{{"1", "Title 1"}, {"2", "typed"}, {"3", "Title 3"}}));
            // PLID is still the primary key, so this is the original table and not a rebuilt one
            // with similar rows.
            EXPECT_EQ(QuerySql(path, "SELECT pk FROM pragma_table_info('PLIst') WHERE name = 'PLID'"),
                      (Rows{{"1"}}));
        }
        // Ties each journal mode to its outcome, so both branches are known to have run: with WAL
        // the other program's commit succeeds, with a rollback journal it is refused.
        EXPECT_EQ(race.result == SQLITE_OK, std::string(journal) == "WAL");
    }
}

// ---------------------------------------------------------------------------
// The table reference

TEST_F(WriteBackTest, ColumnsWithoutOneTableCannotBeWritten)
{
    Open();
    struct Case {
        const char* query;
        const char* message;
    };
    ExecSql(path, "CREATE TABLE Other (x INTEGER PRIMARY KEY, y TEXT); INSERT INTO Other VALUES (1, 'y');");
    // The first query yields expressions, whose columns have no table name; the second yields
    // columns from two tables. In neither case is there one table to put into a statement.
    const Case cases[] = {
        {"SELECT 1 AS PLID, 'a' AS ATitel", "Cannot update this query type"},
        {"SELECT PLID, y FROM PLIst, Other", "Cannot update a complex query with more then one table"},
    };
    for (const Case& c : cases) {
        // Making the writer succeeds for such columns; the refusal comes with each write, so a
        // result of this kind can still be shown.
        Writer write(connection, ColumnsOf(path, c.query));
        Values old = {Int(1), Text("a")};
        Values edited = {Int(1), Text("b")};
        EXPECT_EQ(FailureOf([&] { write.Update(old, edited, {true, true}); }), c.message) << c.query;
        EXPECT_EQ(FailureOf([&] { write.Delete(old); }), c.message) << c.query;
        EXPECT_EQ(FailureOf([&] { write.Insert(edited); }), c.message) << c.query;
    }
    EXPECT_EQ(QuerySql(path, "SELECT count(*) FROM PLIst"), (Rows{{"3"}}));
}

}  // namespace
}  // namespace pe
