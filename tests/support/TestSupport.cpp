/*
 * Gives tests a self-deleting folder and direct SQLite access to database files. ExecSql and
 * QuerySql each open a connection of their own through Db and close it on return or throw, so no
 * transaction or lock outlasts a call. CreatePlaylist assembles one script and hands it to
 * ExecSql.
 */
#include "TestSupport.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace pe::test {

TempDir::TempDir()
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/playlistedit-test-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // Gives the owner full rights again, since a test may have made the folder read-only and its
    // entries could then not be removed. The error codes keep the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

namespace {

struct Db {
    sqlite3* db = nullptr;
    explicit Db(const std::string& path)
    {
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
            std::string message = db ? sqlite3_errmsg(db) : "out of memory";
            // The destructor does not run when the constructor throws, so the handle is closed
            // here, after its message has been copied.
            sqlite3_close(db);
            throw std::runtime_error("cannot open " + path + ": " + message);
        }
        sqlite3_busy_timeout(db, 5000);
    }
    ~Db() { sqlite3_close(db); }
};

}  // namespace

void ExecSql(const std::string& dbPath, const std::string& sql)
{
    Db db(dbPath);
    char* error = nullptr;
    if (sqlite3_exec(db.db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

Rows QuerySql(const std::string& dbPath, const std::string& sql)
{
    Db db(dbPath);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db.db));
    Rows rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<Cell> row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            // The type is checked before the value is read, as reading may convert it: an integer
            // 42 comes back as the text "42". The explicit size keeps zero bytes inside a BLOB.
            if (sqlite3_column_type(stmt, i) == SQLITE_NULL) {
                row.emplace_back(std::nullopt);
            } else {
                const void* data = sqlite3_column_blob(stmt, i);
                int size = sqlite3_column_bytes(stmt, i);
                row.emplace_back(std::string(static_cast<const char*>(data), size));
            }
        }
        rows.push_back(std::move(row));
    }
    // Copied before finalizing; the statement must be finalized before the throw, or sqlite3_close
    // would refuse to close the connection.
    std::string message = sqlite3_errmsg(db.db);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(message);
    return rows;
}

const char* const kPlaylistSchema =
    "CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel TEXT, APfad TEXT, ARegist TEXT, "
    "AOpenv TEXT, Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT);";

void CreatePlaylist(const std::string& dbPath, int rows)
{
    // One transaction spares a commit per row. With rows = 0 the loop adds nothing and an empty
    // table remains.
    std::string sql = std::string(kPlaylistSchema) + "BEGIN;";
    for (int i = 1; i <= rows; ++i) {
        sql += "INSERT INTO PLIst (PLID, ATitel, APfad) VALUES (" + std::to_string(i) + ", 'Title " +
               std::to_string(i) + "', '/music/" + std::to_string(i) + ".mp3');";
    }
    sql += "COMMIT;";
    ExecSql(dbPath, sql);
}

}  // namespace pe::test
