#!/usr/bin/env bash
# Builds playlistedit with its tests and runs every test: unit and data
# tests, GUI tests under a virtual X server started here, and end-to-end
# tests that drive the real program.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
build=build-tests
# The tests' program opens a database inside the build folder, which the
# end-to-end tests create, replace and remove case by case.
cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPLAYLISTEDIT_DATABASE="$PWD/$build/e2e-db/playlist.db" >/dev/null
cmake --build $build -j2
. scripts/xvfb.sh
start_xvfb
trap stop_xvfb EXIT
ctest --test-dir $build --output-on-failure -j2 "$@"
