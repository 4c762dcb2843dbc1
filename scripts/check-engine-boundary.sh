#!/usr/bin/env bash
# Fails, listing file:line, when a C or C++ source outside the engine folder
# reaches the SQLite library itself: its header, its functions, types and
# constants (sqlite3_*, sqlite3, sqlite3_stmt, SQLITE_*), the function table
# SqliteApi or a connection's Api(), or a statement's engine handle
# (Statement::Get()). Everything above data/engine goes through Statement,
# Savepoint and TZConnection.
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
pattern='\bsqlite3(_[A-Za-z0-9_]+)?\b|\bSQLITE_[A-Z0-9_]+\b|\bSqliteApi\b|(\.|->)Api\(\)|(\.|->)Get\(\)'
found=$(git ls-files -z --cached --others --exclude-standard -- '*.c' '*.cpp' '*.h' |
  grep -zv -E '^(data/engine|tests|bench|fuzz)/' |
  xargs -0 -r grep -n -H -E "$pattern" || true)
if [ -n "$found" ]; then
  echo "These lines reach the SQLite library outside data/engine (go through Statement, Savepoint or TZConnection):" >&2
  printf '%s\n' "$found" | sed 's/^/  /' >&2
  exit 1
fi
echo "Engine boundary: no source outside data/engine reaches the SQLite library"
