#!/usr/bin/env bash
# Start-up benchmark of playlistedit on a 1,000,000-row playlist. The program
# opens the database fixed at build time, so this builds its own copy in
# build-bench with PLAYLISTEDIT_DATABASE pointing at the benchmark's file
# (memory-backed storage by default), creates that file when it is missing,
# starts a private virtual X server and runs startup_bench, which prints the
# figures.
#
# Usage: bench/startup_bench.sh [--program PATH] [--callgrind] [rounds]
# Environment: STARTUP_BENCH_DB (absolute path of the playlist file),
#              STARTUP_BENCH_BUILD (build directory), STARTUP_BENCH_TYPE (build type).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
db=${STARTUP_BENCH_DB:-/dev/shm/playlistedit_startup_bench.db}
build=${STARTUP_BENCH_BUILD:-$root/build-bench}
type=${STARTUP_BENCH_TYPE:-RelWithDebInfo}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DPLAYLISTEDIT_TESTS=OFF \
  -DPLAYLISTEDIT_DATABASE="$db" >/dev/null
cmake --build "$build" --target startup_bench -j2

. "$root/scripts/xvfb.sh"
start_xvfb
trap stop_xvfb EXIT
"$build/bench/startup_bench" --create "$@"
