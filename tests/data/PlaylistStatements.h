// The statements the program writes PLIst with, as the tests expect them,
// and a playlist table without a key.
#pragma once

namespace pe::test {

inline constexpr const char* kTitleUpdate =
    "UPDATE OR ABORT main.\"PLIst\" SET \"ATitel\"=? WHERE \"PLID\"=?";
inline constexpr const char* kInsert =
    "INSERT OR ABORT INTO main.\"PLIst\" "
    "(\"PLID\",\"ATitel\",\"APfad\",\"ARegist\",\"AOpenv\",\"Af1\",\"Af2\",\"Af3\","
    "\"Af4\",\"Af5\",\"Af6\") VALUES (?,?,?,?,?,?,?,?,?,?,?)";
inline constexpr const char* kDelete = "DELETE FROM main.\"PLIst\" WHERE \"PLID\"=?";
inline constexpr const char* kNoKeySchema =
    "CREATE TABLE PLIst (PLID INTEGER, ATitel TEXT, APfad TEXT, ARegist TEXT, AOpenv TEXT, Af1 TEXT, "
    "Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT);";

}  // namespace pe::test
