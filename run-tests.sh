#!/usr/bin/env bash
# Builds playlistedit with its tests and runs every test: unit and data
# tests, GUI tests under a virtual X server started here, end-to-end tests
# that drive the real program, and the checks of the installed files and
# the Debian package. Warnings are errors in every build made here.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh --tests
# Every C and C++ source must match .clang-format (clang-format 14, pinned).
scripts/check-format.sh
# Only data/engine calls the SQLite library (tests, benchmarks and fuzz
# oracles excepted; the script says why).
scripts/check-engine-boundary.sh
# Folders stand on floors: no include reaches a higher folder.
scripts/check-layers.sh
# Both checks against planted raw calls, a .hpp file, an untracked file in a
# new folder and an unrelated class's Get().
tests/scripts/check_scripts_test.sh
build=build-tests
# The tests' program opens a database inside the build folder, which the
# end-to-end tests create, replace and remove case by case.
cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLAYLISTEDIT_WERROR=ON \
  -DPLAYLISTEDIT_DATABASE="$PWD/$build/e2e-db/playlist.db" >/dev/null
cmake --build $build -j2
. scripts/xvfb.sh
start_xvfb
trap stop_xvfb EXIT
ctest --test-dir $build --output-on-failure -j2 "$@"

# Installing: a staged install checked by desktop-file-validate, appstreamcli
# and man; the Debian package checked by dpkg-deb and lintian; the program
# extracted from it started on its own virtual X server.
tests/install/check_install.sh build-package-test

# The data, application and GUI tests once more, built with AddressSanitizer
# and UndefinedBehaviorSanitizer (only the test programs are built, without
# optimisation, which compiles in a fraction of the time and keeps asserts
# on). Any sanitizer report fails its test; the one suppression, for memory
# that fontconfig keeps on purpose, is explained in tests/sanitizer/lsan.supp.
sanitized=build-asan
cmake -S . -B $sanitized -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPLAYLISTEDIT_SANITIZE=ON \
  -DPLAYLISTEDIT_TESTS=ON -DPLAYLISTEDIT_BENCH=OFF -DPLAYLISTEDIT_WERROR=ON \
  -DPLAYLISTEDIT_DATABASE="$PWD/$sanitized/e2e-db/playlist.db" >/dev/null
cmake --build $sanitized -j2 --target data_tests app_tests ui_tests
ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=1 \
LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir $sanitized --output-on-failure -j2 -L 'data|app|ui' "$@"

# A short run of every fuzz target (libFuzzer, clang); ./run-fuzz.sh runs
# them longer.
./run-fuzz.sh --short
