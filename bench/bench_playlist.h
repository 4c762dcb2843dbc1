// The large playlist the benchmarks read, and the floor they are measured
// against: a plain C loop over the same SELECT that steps every row and reads
// every value without keeping it.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace bench {

constexpr int kPlaylistRows = 1000000;

inline void Exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

// A text of 40 to 70 bytes that differs from row to row.
inline std::string PlaylistText(const char* prefix, std::uint64_t seed)
{
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B14915ull;
    const std::size_t length = 40 + static_cast<std::size_t>(x % 31);
    std::string text = prefix;
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    while (text.size() < length) {
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        text += kLetters[(x * 0x2545F4914F6CDD1Dull >> 33) % (sizeof kLetters - 1)];
    }
    return text;
}

// Creates PLIst with `rows` rows: titles and paths of 40 to 70 bytes, a short
// registration text in most rows, an empty text in every seventh AOpenv, some
// NULL titles, a few Af columns filled and the rest NULL.
inline void CreatePlaylist(const std::string& path, int rows = kPlaylistRows)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot create " + path);
    }
    try {
        Exec(db, "CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel TEXT, APfad TEXT, ARegist TEXT, "
                 "AOpenv TEXT, Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT)");
        Exec(db, "BEGIN");
        sqlite3_stmt* insert = nullptr;
        if (sqlite3_prepare_v2(db, "INSERT INTO PLIst VALUES (?,?,?,?,?,?,?,?,?,?,?)", -1, &insert,
                               nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        for (int i = 1; i <= rows; ++i) {
            sqlite3_reset(insert);
            sqlite3_clear_bindings(insert);
            sqlite3_bind_int64(insert, 1, i);
            const std::string title = PlaylistText("Title ", static_cast<std::uint64_t>(i));
            const std::string folder = PlaylistText("/music/", static_cast<std::uint64_t>(i) * 7 + 3);
            if (i % 50 != 0)
                sqlite3_bind_text(insert, 2, title.data(), static_cast<int>(title.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, folder.data(), static_cast<int>(folder.size()), SQLITE_TRANSIENT);
            std::string regist =
                "R";  // appended, not a literal + a temporary: GCC 12 -O3 warns wrongly there
            regist += std::to_string(i % 1000);
            if (i % 3 != 0)
                sqlite3_bind_text(insert, 4, regist.data(), static_cast<int>(regist.size()),
                                  SQLITE_TRANSIENT);
            if (i % 7 == 0)
                sqlite3_bind_text(insert, 5, "", 0, SQLITE_STATIC);
            if (i % 10 == 0)
                sqlite3_bind_text(insert, 6, "genre", 5, SQLITE_STATIC);
            if (sqlite3_step(insert) != SQLITE_DONE) {
                const std::string message = sqlite3_errmsg(db);
                sqlite3_finalize(insert);
                throw std::runtime_error(message);
            }
        }
        sqlite3_finalize(insert);
        Exec(db, "COMMIT");
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

// The number of rows of PLIst, or -1 when the file has no such table.
inline long long CountPlaylistRows(const std::string& path)
{
    sqlite3* db = nullptr;
    long long rows = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM PLIst", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            rows = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return rows;
}

// How the engine's own floor opens its connection: like sqlite3_open, but
// without the connection's mutex, which a program that calls the engine from
// one thread only does not need.
constexpr int kNoMutexOpen = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;

// The floor: every row stepped, every value read, nothing kept. Returns a
// checksum so that nothing is left out. With openFlags 0 the connection is
// opened with sqlite3_open, else with sqlite3_open_v2 and those flags.
inline std::uint64_t ReadWithPlainLoop(const std::string& path, int openFlags = 0)
{
    sqlite3* db = nullptr;
    const int opened =
        openFlags ? sqlite3_open_v2(path.c_str(), &db, openFlags, nullptr) : sqlite3_open(path.c_str(), &db);
    if (opened != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path);
    }
    std::uint64_t sum = 0;
    sqlite3_stmt* stmt = nullptr;
    try {
        Exec(db, "PRAGMA cache_size = 10000");
        if (sqlite3_prepare_v2(db, "SELECT * FROM PLIst", -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        sum += static_cast<std::uint64_t>(sqlite3_column_int64(stmt, 0));
        for (int c = 1; c < columns; ++c) {
            const unsigned char* text = sqlite3_column_text(stmt, c);
            const int size = sqlite3_column_bytes(stmt, c);
            if (text && size > 0)
                sum += text[size - 1];
            sum += static_cast<std::uint64_t>(size);
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return sum;
}

}  // namespace bench
