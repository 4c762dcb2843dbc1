// Cost of writing a changed title: 10,000 posts through the dataset
// (ZQuery1: move to the row, Edit, set the title, Post) and through the
// write-back alone, against a plain C loop that runs the same prepared UPDATE
// in the same savepoint pattern (the schema version read inside it before
// the write), on a file in memory-backed storage so that disk syncs do not
// drown the difference. The same loop without the schema version read shows
// what that check costs. The variants run alternately, several rounds each;
// the medians and their ratio to the loop are printed.
#include "bench_playlist.h"
#include "data/PlaylistQueryFixture.h"
#include "data/dataset/TField.h"
#include "data/dataset/TZQuery.h"
#include "data/engine/DriverManager.h"
#include "data/engine/TZConnection.h"
#include "data/table/WriteBack.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kPosts = 10000;
constexpr int kRows = 100;
constexpr int kRounds = 7;

using bench::Exec;

void CreatePlaylist(const std::string& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    Exec(db,
         "CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel TEXT, APfad TEXT, ARegist TEXT, AOpenv TEXT, "
         "Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT)");
    Exec(db, "BEGIN");
    for (int i = 1; i <= kRows; ++i) {
        std::string sql = "INSERT INTO PLIst (PLID, ATitel, APfad) VALUES (" + std::to_string(i) +
                          ", 'Title " + std::to_string(i) + "', '/music/" + std::to_string(i) + ".mp3')";
        Exec(db, sql.c_str());
    }
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

std::string TitleOf(int round, int post)
{
    return "Title " + std::to_string(round) + "/" + std::to_string(post);
}

void Check(sqlite3* db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw std::runtime_error(std::string("SQL Error: ") + sqlite3_errmsg(db));
}

// The plain loop: one connection, the statements prepared once; with
// checkSchema the schema version is read inside the savepoint before the
// UPDATE and compared, as the write-back does.
double PlainLoop(const std::string& path, int round, bool checkSchema)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* cookie = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA main.schema_version", -1, &cookie, nullptr);
    Check(db, sqlite3_step(cookie));
    const sqlite3_int64 version = sqlite3_column_int64(cookie, 0);
    sqlite3_reset(cookie);
    sqlite3_stmt* savepoint = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_stmt* release = nullptr;
    sqlite3_prepare_v2(db, "SAVEPOINT writeback", -1, &savepoint, nullptr);
    sqlite3_prepare_v2(db, "UPDATE OR ABORT main.\"PLIst\" SET \"ATitel\"=? WHERE \"PLID\"=?", -1, &update,
                       nullptr);
    sqlite3_prepare_v2(db, "RELEASE writeback", -1, &release, nullptr);

    std::vector<std::string> titles;
    for (int i = 0; i < kPosts; ++i)
        titles.push_back(TitleOf(round, i));

    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPosts; ++i) {
        sqlite3_clear_bindings(update);
        sqlite3_bind_text(update, 1, titles[i].data(), static_cast<int>(titles[i].size()), SQLITE_STATIC);
        sqlite3_bind_int64(update, 2, i % kRows + 1);
        Check(db, sqlite3_step(savepoint));
        sqlite3_reset(savepoint);
        if (checkSchema) {
            Check(db, sqlite3_step(cookie));
            const bool same = sqlite3_column_int64(cookie, 0) == version;
            sqlite3_reset(cookie);
            if (!same)
                throw std::runtime_error("plain loop: the schema changed");
        }
        int rc = sqlite3_step(update);
        int changes = sqlite3_changes(db);
        sqlite3_reset(update);
        Check(db, rc);
        if (changes != 1)
            throw std::runtime_error("plain loop: no single row changed");
        Check(db, sqlite3_step(release));
        sqlite3_reset(release);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    sqlite3_finalize(cookie);
    sqlite3_finalize(savepoint);
    sqlite3_finalize(update);
    sqlite3_finalize(release);
    sqlite3_close(db);
    return seconds;
}

// The program's write-back, handed the record of each row's change.
double WriteBackPosts(const std::string& path, int round)
{
    pe::TZConnection connection(nullptr);
    connection.SetProtocol("sqlite-3");
    connection.SetDatabase(path);
    connection.Connect();

    std::vector<pe::ResultColumn> columns;
    const char* names[] = {"PLID", "ATitel", "APfad", "ARegist", "AOpenv", "Af1",
                           "Af2",  "Af3",    "Af4",   "Af5",     "Af6"};
    for (const char* name : names) {
        pe::ResultColumn column;
        column.label = column.originName = name;
        column.tableName = "PLIst";
        column.databaseName = "main";
        column.type.kind = columns.empty() ? pe::ColumnKind::Long : pe::ColumnKind::AsciiStream;
        columns.push_back(column);
    }
    pe::WriteBack writeBack(connection, columns);

    // Rows as the row store would hold them; the title is the one value that
    // changes from post to post.
    std::vector<pe::ColumnKind> kinds;
    for (const pe::ResultColumn& column : columns)
        kinds.push_back(column.type.kind);
    const pe::RowLayout layout(std::move(kinds));
    std::vector<pe::RowRef> rows;
    for (int r = 0; r < kRows; ++r) {
        pe::RowBuilder builder(layout);
        for (int c = 0; c < layout.ColumnCount(); ++c)
            builder.SetNull(c);
        builder.SetInteger(0, r + 1);
        builder.SetText(1, "before", 6);
        rows.push_back(builder.Build(static_cast<std::uint32_t>(r + 1)));
    }
    std::vector<std::string> titles;
    for (int i = 0; i < kPosts; ++i)
        titles.push_back(TitleOf(round, i));

    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPosts; ++i) {
        pe::RowRef& row = rows[i % kRows];
        pe::PendingRow edit = pe::PendingRow::ForUpdate(layout, row);
        edit.Set(1, pe::OwnedCell::Text(titles[i]));
        writeBack.Update(edit);
        row = edit.Result(row.RowNo());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The query of the main window with its eleven field objects, each post a
// move to the row, Edit, the new title and Post.
double DataSetPosts(const std::string& path, int round)
{
    pe::test::PlaylistQuery data(path);
    pe::TZQuery* query = data.query;
    if (query->RecordCount() != kRows)
        throw std::runtime_error("dataset: unexpected row count");
    pe::TField* title = query->FieldByName("ATitel");

    std::vector<std::string> titles;
    for (int i = 0; i < kPosts; ++i)
        titles.push_back(TitleOf(round, i));

    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPosts; ++i) {
        query->SetRecNo(i % kRows + 1);
        query->Edit();
        title->SetAsString(titles[i]);
        query->Post();
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    data.form->DestroyComponents();
    return seconds;
}

// Every variant must have left the last title of the round in the file.
void CheckLastTitle(const std::string& path, int round)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT ATitel FROM PLIst WHERE PLID=?", -1, &stmt, nullptr);
    sqlite3_bind_int64(stmt, 1, (kPosts - 1) % kRows + 1);
    std::string stored;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        stored = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    if (stored != TitleOf(round, kPosts - 1))
        throw std::runtime_error("the last title did not reach the file: " + stored);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main()
{
    char pattern[] = "/dev/shm/playlistedit-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp in /dev/shm");
        return 1;
    }
    const std::string folder = pattern;
    const std::string path = folder + "/playlist.db";
    int status = 0;
    try {
        CreatePlaylist(path);
        pe::RegisterDatabaseDrivers();

        struct Variant {
            const char* name;
            std::function<double(const std::string&, int)> run;
            std::vector<double> seconds;
        };
        std::vector<Variant> variants = {
            {"plain C loop", [](const std::string& p, int r) { return PlainLoop(p, r, true); }, {}},
            {"loop, no check", [](const std::string& p, int r) { return PlainLoop(p, r, false); }, {}},
            {"write-back", WriteBackPosts, {}},
            {"dataset", DataSetPosts, {}},
        };
        // One warm-up round of each, then the measured rounds, alternated.
        int round = 0;
        auto run = [&](Variant& v) {
            double seconds = v.run(path, round);
            CheckLastTitle(path, round);
            ++round;
            return seconds;
        };
        for (Variant& v : variants)
            run(v);
        for (int r = 0; r < kRounds; ++r)
            for (Variant& v : variants)
                v.seconds.push_back(run(v));

        std::printf("%d posts of a changed title, %d rounds, file in %s\n", kPosts, kRounds, folder.c_str());
        const double loop = Median(variants[0].seconds);
        for (const Variant& v : variants) {
            double median = Median(v.seconds);
            std::printf("%-14s median %8.2f ms  (%6.2f us per post)  %.3fx the loop\n", v.name, median * 1e3,
                        median * 1e6 / kPosts, median / loop);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "post_bench: %s\n", e.what());
        status = 1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}
