#!/usr/bin/env bash
# Builds playlistedit and starts it on the configured playlist database,
# creating a small demo playlist there first when no file exists. Without a
# display it runs on a private virtual X server and saves a screenshot.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLAYLISTEDIT_WERROR=OFF -DPLAYLISTEDIT_TESTS=OFF -DPLAYLISTEDIT_BENCH=OFF >/dev/null
cmake --build build --target playlistedit -j2
db=$(sed -n 's/^PLAYLISTEDIT_DATABASE:FILEPATH=//p' build/CMakeCache.txt)
if [ ! -e "$db" ]; then
  # The table as the package ships it (dist/playlist.sql), then the demo's
  # rows; a half-made file is not left behind.
  mkdir -p "$(dirname "$db")"
  cat dist/playlist.sql scripts/demo.sql | sqlite3 -bail "$db" || { rm -f "$db"; exit 1; }
  echo "Created a demo playlist at $db"
fi
echo "Playlist database: $db"
if [ -n "${DISPLAY:-}" ]; then
  exec build/playlistedit "$@"
fi
echo "No display: running on a private virtual X server."
. scripts/xvfb.sh
start_xvfb 1440x720x24
trap stop_xvfb EXIT
build/playlistedit "$@" &
app=$!
for _ in $(seq 100); do xdotool search --name '^Form1$' >/dev/null 2>&1 && break; sleep 0.1; done
sleep 1
import -window root build/screenshot.png
echo "Screenshot saved: build/screenshot.png"
kill $app 2>/dev/null || true
wait $app 2>/dev/null || true
