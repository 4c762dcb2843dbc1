// Helpers shared by the tests: temporary folders and a second, independent
// SQLite connection (linked directly) to build and read back database files.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pe::test {

// A fresh folder under /tmp, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const noexcept { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The texts end to end, appended in order. (Building a text as a literal +
// a temporary std::string inserts in front, and GCC 12 at -O3 warns of an
// overlapping copy there, -Wrestrict, wrongly.)
inline std::string Concat(std::initializer_list<std::string_view> parts)
{
    std::string out;
    for (std::string_view part : parts)
        out += part;
    return out;
}

using Cell = std::optional<std::string>;  // nullopt: NULL
using Rows = std::vector<std::vector<Cell>>;

// Runs SQL text (one or more statements) on the file; throws
// std::runtime_error with the engine's message on failure.
void ExecSql(const std::string& dbPath, const std::string& sql);
// Runs one query and returns every row, each value as its text (BLOBs as
// their raw bytes).
Rows QuerySql(const std::string& dbPath, const std::string& sql);

// The playlist table as the program expects it.
extern const char* const kPlaylistSchema;
// Creates dbPath with the playlist table and n rows: PLID 1..n, ATitel
// "Title <i>", APfad "/music/<i>.mp3", the other columns NULL.
void CreatePlaylist(const std::string& dbPath, int rows);

}  // namespace pe::test
