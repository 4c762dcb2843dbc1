#!/usr/bin/env bash
# The engine-boundary and folder-floor checks against planted sources: each
# case is planted, alone, in a copy of the tree (a git index of its own, the
# planted file left untracked) and the checks must fail or pass as the case
# says. A raw call on a Statement or a connection written the ordinary way
# (s.Get()) is no text a grep can tell from an unrelated class's Get(): the
# public headers make it fail to compile, which the compile cases show with
# the compiler alone (-fsyntax-only, no build).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cxx=${CXX:-c++}
failures=0

copy="$work/copy"
mkdir "$copy"
(cd "$root" && git ls-files -z --cached --others --exclude-standard -- app ui data scripts |
  tar --null -T - -cf -) | tar -xf - -C "$copy"
(cd "$copy" && git init -q && git add -A)

# expect pass|fail CHECK NAME FILE TEXT: plants TEXT as FILE (untracked) in
# the copy, runs scripts/CHECK there, and takes the file away again.
expect() {
  local want=$1 check=$2 name=$3 file=$4 text=$5 got
  local folder="$copy/$(dirname "$file")" made=""
  [ -d "$folder" ] || made=yes
  mkdir -p "$folder"
  printf '%s\n' "$text" >"$copy/$file"
  if "$copy/scripts/$check" >"$work/out" 2>&1; then got=pass; else got=fail; fi
  rm "$copy/$file"
  [ -z "$made" ] || rmdir "$folder"
  if [ "$got" == "$want" ]; then
    echo "ok: $check $want: $name"
  else
    echo "FAILED: $check should $want but did $got: $name" >&2
    sed 's/^/    /' "$work/out" >&2
    failures=$((failures + 1))
  fi
}

# compiles yes|no NAME TEXT: whether TEXT, a source of data/table, compiles
# against the tree's headers.
compiles() {
  local want=$1 name=$2 text=$3 got
  printf '%s\n' "$text" >"$work/probe.cpp"
  if "$cxx" -std=c++20 -fsyntax-only -I "$root" "$work/probe.cpp" >"$work/out" 2>&1; then got=yes; else got=no; fi
  if [ "$got" == "$want" ]; then
    echo "ok: compiles $want: $name"
  else
    echo "FAILED: should compile $want but did $got: $name" >&2
    sed 's/^/    /' "$work/out" | head -20 >&2
    failures=$((failures + 1))
  fi
}

engine_use='#include "data/engine/Statement.h"
#include "data/engine/TZConnection.h"
namespace pe {'

expect pass check-engine-boundary.sh "the tree as it is" data/table/Nothing.h '// nothing'
expect pass check-layers.sh "the tree as it is" data/table/Nothing.h '// nothing'
expect fail check-engine-boundary.sh "c.Handle()" data/table/Planted.cpp \
  "$engine_use void* Peek(TZConnection& c) { return c.Handle(); } }"
expect fail check-engine-boundary.sh "c -> Api ( ), spaced" data/table/Planted.cpp \
  "$engine_use const void* Peek(TZConnection* c) { return &c -> Api ( ); } }"
expect fail check-engine-boundary.sh "&Statement::Get" data/dataset/Planted.cpp \
  "$engine_use auto peek = &Statement::Get; }"
expect fail check-engine-boundary.sh "TZConnection :: Handle, spaced" data/dataset/Planted.cpp \
  "$engine_use auto peek = &TZConnection :: Handle; }"
expect fail check-engine-boundary.sh "a .hpp file calling the library" data/table/Planted.hpp \
  'inline int Done(sqlite3_stmt* s) { return sqlite3_step(s); }'
expect fail check-engine-boundary.sh "the engine's internal header included above it" ui/form/Planted.cc \
  '#include "data/engine/EngineAccess.h"'
expect fail check-engine-boundary.sh "the engine's inline step and readers named above it" data/dataset/Planted.cpp \
  "$engine_use int Peek(const RowReaders& r) { return r.step(nullptr); } }"
expect fail check-engine-boundary.sh "an untracked file in a new folder" data/peek/Peek.cpp \
  '#include <sqlite3.h>'
expect fail check-layers.sh "an untracked file in a new folder" data/peek/Peek.cpp \
  '#include "data/engine/Statement.h"'
expect fail check-layers.sh "a .hpp file including from above" data/base/Planted.hpp \
  '#include "ui/form/TForm.h"'
unrelated='namespace pe {
struct Box { int Get() const { return 1; } };
int Twice(const Box& b, const Box* p) { return b.Get() + p->Get() + b . Get (); }
}'
expect pass check-engine-boundary.sh "an unrelated class's Get()" data/table/Box.cpp "$unrelated"
expect pass check-layers.sh "an unrelated class's Get()" data/table/Box.cpp "$unrelated"

compiles yes "an unrelated class's Get()" "$unrelated"
compiles yes "a Statement used through its public members" \
  "$engine_use bool Next(Statement& s) { return s.Step() && s.Value(0).Integer() > 0; } }"
compiles no "s.Get()" "$engine_use auto Peek(Statement& s) { return s.Get(); } }"
compiles no "s . Get (), spaced" "$engine_use auto Peek(Statement& s) { return s . Get (); } }"
compiles no "c.Handle()" "$engine_use auto Peek(TZConnection& c) { return c.Handle(); } }"
compiles no "c.Api()" "$engine_use auto& Peek(TZConnection& c) { return c.Api(); } }"
compiles no "a statement's inline step and readers" \
  "$engine_use int Peek(Statement& s) { return s.readers_.step(nullptr); } }"
compiles no "a value's handle" "$engine_use auto Peek(Statement& s) { return s.Value(0).stmt_; } }"
compiles no "a library type through the public headers" \
  "$engine_use sqlite3_stmt* none = nullptr; }"

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) of the checks failed" >&2
  exit 1
fi
echo "The boundary and floor checks catch every planted case"
