#!/usr/bin/env bash
# The inner loop while changing the program: builds the data and GUI test
# programs and runs the tests that need no X server, two at a time: every
# data test (label "data": the engine, rows, table, dataset) and the grid's
# behaviour without a toolkit (the tests of ui/grid/model and ui/widgets'
# Utf8, from the GUI test program). Run from a configured build folder of
# run-tests.sh's (default build-tests; made when missing). The whole test
# command, ./run-tests.sh, stays the check before a commit is shared.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-tests}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLAYLISTEDIT_WERROR=ON \
    -DPLAYLISTEDIT_DATABASE="$PWD/$build/e2e-db/playlist.db" >/dev/null
fi
cmake --build "$build" -j2 --target data_tests ui_tests
# The test suites of the toolkit-free grid tests (tests/ui/grid/model,
# tests/ui/widgets/Utf8_test.cpp).
model='^([A-Za-z]+/)?(EditorCharactersTest|GridCases|GridController|GridEvents|GridLayout|GridLayoutGeometry|Utf8Test)\.'
# No display: a test here that needs one fails rather than finds one.
env -u DISPLAY ctest --test-dir "$build" --output-on-failure -j2 -L data
env -u DISPLAY ctest --test-dir "$build" --output-on-failure -j2 -L ui -R "$model"
