#!/usr/bin/env bash
# Fails, listing file:line, when a C or C++ source outside the engine folder
# reaches the SQLite library itself: its header, its functions, types and
# constants (sqlite3_*, sqlite3, sqlite3_stmt, SQLITE_*), the function table
# SqliteApi and its inline part RowReaders, the engine's internal
# EngineAccess.h and its opaque handle types, a raw-handle call however it is
# spaced (c.Handle(), c -> Api ( )), or a raw accessor named with its class
# (&Statement::Get, TZConnection :: Handle).
# Every source counts, tracked or not yet added (ignored files aside), by any
# of the C and C++ endings (.c .cc .cpp .cxx .h .hh .hpp .hxx .inl .ipp).
#
# The headers themselves close the boundary: the public engine headers name
# none of the library's types and hand out no handle, so above the engine a
# raw call on a Statement or a connection (s . Get ()) does not compile.
# This check names what a compiler would not: the library reached directly,
# or through the engine's internal header.
#
# Left out on purpose, where the raw library is the point:
#   data/engine/  the boundary itself;
#   tests/        fixtures are built and files read back with a connection of
#                 their own, and tests watch the statements the engine runs;
#   bench/        benchmarks build their playlists and count engine events;
#   fuzz/         the fuzz targets' oracles read the file with the engine
#                 directly, apart from the program they check.
set -euo pipefail
cd "$(dirname "$0")/.."
names='\bsqlite3[A-Za-z0-9_]*\b|\bSQLITE_[A-Za-z0-9_]+\b|\bSqliteApi\b|\bEngineAccess\b|\bOpaque(Connection|Statement)\b|\bRowReaders\b'
calls='(\.|->)[[:space:]]*(Handle|Api)[[:space:]]*\([[:space:]]*\)'
qualified='\b(Statement|TZConnection|SqliteLibrary)[[:space:]]*::[[:space:]]*(Get|Handle|Api)\b'
found=$(git ls-files -z --cached --others --exclude-standard -- \
  '*.c' '*.cc' '*.cpp' '*.cxx' '*.h' '*.hh' '*.hpp' '*.hxx' '*.inl' '*.ipp' |
  grep -zv -E '^(data/engine|tests|bench|fuzz)/' |
  xargs -0 -r grep -n -H -E "$names|$calls|$qualified" || true)
if [ -n "$found" ]; then
  echo "These lines reach the SQLite library outside data/engine (go through Statement, Savepoint or TZConnection):" >&2
  printf '%s\n' "$found" | sed 's/^/  /' >&2
  exit 1
fi
echo "Engine boundary: no source outside data/engine reaches the SQLite library"
