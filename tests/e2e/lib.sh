# Shared by the end-to-end tests: a private virtual X server (optionally with
# a window manager), the program started on the test database, xdotool
# helpers and read-back through the sqlite3 tool.
# Environment from the test run: PLAYLISTEDIT_BIN, BUILD_DIR.
set -euo pipefail

# The drivers type and read UTF-8 text (xdotool turns typed text into keys
# through the locale's character set): they run under a UTF-8 locale of their
# own, whatever the environment sets (a plain container sets none). A test
# that needs another locale sets LC_ALL after sourcing this file.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset LANGUAGE

E2E_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
. "$E2E_ROOT/scripts/xvfb.sh"

E2E_DB=$(sed -n 's/^PLAYLISTEDIT_DATABASE:FILEPATH=//p' "$BUILD_DIR/CMakeCache.txt")
E2E_TMP=$(mktemp -d /tmp/playlistedit-e2e-XXXXXX)
APP_PID=
APP_STATUS=
WM_PID=

fail() {
  echo "FAIL: $*" >&2
  if [ -n "${APP_OUT:-}" ] && [ -f "$APP_OUT" ]; then echo "--- program stdout:" >&2; cat "$APP_OUT" >&2; fi
  if [ -n "${APP_ERR:-}" ] && [ -f "$APP_ERR" ]; then echo "--- program stderr:" >&2; cat "$APP_ERR" >&2; fi
  exit 1
}

assert_eq() {  # expected actual what
  [ "$1" == "$2" ] || fail "$3: expected [$1], got [$2]"
}

e2e_cleanup() {
  if [ -n "$APP_PID" ]; then kill -9 "$APP_PID" 2>/dev/null || true; fi
  if [ -n "$WM_PID" ]; then kill "$WM_PID" 2>/dev/null || true; fi
  stop_xvfb
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

# Starts the virtual display; with "wm" also a window manager (needed to
# close windows the way a user does).
e2e_display() {
  start_xvfb
  if [ "${1:-}" == "wm" ]; then
    openbox --sm-disable >/dev/null 2>&1 &
    WM_PID=$!
    for _ in $(seq 50); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
  fi
}

db_exec() { sqlite3 "$E2E_DB" "$1"; }

# A fresh test database made by the given SQL (another program's table).
make_db() {
  rm -rf "$(dirname "$E2E_DB")"
  mkdir -p "$(dirname "$E2E_DB")"
  db_exec "$1"
}
db_query() { sqlite3 -batch -noheader "$E2E_DB" "$1"; }

# A fresh test database holding the playlist table with rows 1..n
# ("Title i", "/music/i.mp3").
make_playlist() {
  local rows=${1:-5}
  local sql="CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel TEXT, APfad TEXT, ARegist TEXT, AOpenv TEXT,
    Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT); BEGIN;"
  for i in $(seq "$rows"); do
    sql+="INSERT INTO PLIst (PLID, ATitel, APfad) VALUES ($i, 'Title $i', '/music/$i.mp3');"
  done
  make_db "$sql COMMIT;"
}

# Starts the program in the background; its output goes to APP_OUT/APP_ERR.
start_app() {
  APP_OUT="$E2E_TMP/stdout"
  APP_ERR="$E2E_TMP/stderr"
  "$PLAYLISTEDIT_BIN" "$@" >"$APP_OUT" 2>"$APP_ERR" &
  APP_PID=$!
}

# Waits for a visible window whose title is exactly $1; prints its id.
wait_window() {
  local title=$1 timeout=${2:-15} id
  for _ in $(seq $((timeout * 10))); do
    id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    if [ -n "$APP_PID" ] && ! kill -0 "$APP_PID" 2>/dev/null; then break; fi
    sleep 0.1
  done
  fail "no window titled '$title'"
}

# Waits for the program to end; sets APP_STATUS.
wait_exit() {
  local timeout=${1:-15}
  for _ in $(seq $((timeout * 10))); do
    if ! kill -0 "$APP_PID" 2>/dev/null; then
      set +e; wait "$APP_PID"; APP_STATUS=$?; set -e
      APP_PID=
      return 0
    fi
    sleep 0.1
  done
  fail "the program did not end within ${timeout}s"
}

# Waits until the program is idle (the X server has no pending work for it).
# Lets the program handle what was just sent: waits the given time (default
# 0.4 s), then until the program, the window manager and the X server are all
# idle: sleeping, with no processor time used, over two looks 0.1 s apart
# (bounded: 5 s). On a loaded machine a fixed wait alone can end before a
# click has even passed the window manager on its way to the program.
settle() {
  sleep "${1:-0.4}"
  local pids=() last="" now pid
  for pid in "$APP_PID" "$WM_PID" "${XVFB_PID:-}"; do
    if [ -n "$pid" ]; then pids+=("/proc/$pid/stat"); fi
  done
  [ ${#pids[@]} -ne 0 ] || return 0
  for _ in $(seq 50); do
    now=$(awk '{printf "%s %s ", $3, $14 + $15}' "${pids[@]}" 2>/dev/null) || return 0
    if [ "$now" == "$last" ] && [[ "$now" != *R* ]] && [[ "$now" != *D* ]]; then return 0; fi
    last=$now
    sleep 0.1
  done
}

# Client-area geometry "x y width height" of a window.
window_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
    /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}

# --- The main window's grid and edit box -----------------------------------
# Places come from the stored window description; cell sizes follow from the
# grid's font. With the test display's default font (DejaVu Sans 10 at
# Xvfb's 100 dpi) a grid row is 22 pixels high ("Fj" is 17), the indicator
# column 13 wide and every column 110 wide ("MX" is 22).
GRID_LEFT=144
GRID_TOP=88
GRID_ROW_H=${GRID_ROW_H:-22}
GRID_IND_W=${GRID_IND_W:-13}
GRID_COL_W=${GRID_COL_W:-110}
EDIT_LEFT=289
EDIT_TOP=211

# Moves the pointer and waits until it is there. (xdotool's own --sync waits
# for a movement, which never comes when the pointer is already in place.)
pointer_to() {  # x y
  local X Y SCREEN WINDOW
  eval "$(xdotool getmouselocation --shell)"
  if [ "$X" != "$1" ] || [ "$Y" != "$2" ]; then xdotool mousemove --sync "$1" "$2"; fi
}

# Screen point "x y" of the middle of a grid cell: the row counted from 0 as
# shown under the titles (the grid scrolled to the top), column 0 is PLID.
grid_cell_point() {  # window row column
  local wx wy
  read -r wx wy _ _ <<<"$(window_geometry "$1")"
  echo $((wx + GRID_LEFT + GRID_IND_W + $3 * GRID_COL_W + GRID_COL_W / 2)) \
       $((wy + GRID_TOP + GRID_ROW_H * ($2 + 1) + GRID_ROW_H / 2))
}

# A left click on a grid cell.
grid_click() {  # window row column
  local x y
  read -r x y <<<"$(grid_cell_point "$@")"
  pointer_to "$x" "$y"
  xdotool click 1
  settle
}

# Mouse-wheel steps over the grid: positive down, negative up.
grid_wheel() {  # window steps
  local x y button=5 n=$2
  read -r x y <<<"$(grid_cell_point "$1" 1 1)"
  if [ "$n" -lt 0 ]; then button=4; n=$((-n)); fi
  pointer_to "$x" "$y"
  xdotool click --repeat "$n" --delay 50 "$button"
  settle
}

# A left click into the edit box.
edit_box_click() {  # window
  local wx wy
  read -r wx wy _ _ <<<"$(window_geometry "$1")"
  pointer_to $((wx + EDIT_LEFT + 20)) $((wy + EDIT_TOP + 8))
  xdotool click 1
  settle
}

# Every row of the playlist, one line each, NULL shown as <null>.
# Gives each keysym a spare key of its own for the rest of the test. For a
# character the keymap lacks, xdotool maps a spare key, presses it and takes
# the mapping back at once; a program that reads the key press after that
# finds no character on the key, and the character is lost.
map_keysyms() {  # keysym...
  local sym code
  for sym in "$@"; do
    code=$(xmodmap -pke | awk '$1 == "keycode" && NF == 3 { code = $2 } END { print code }')
    [ -n "$code" ] || fail "no spare key for $sym"
    xmodmap -e "keycode $code = $sym"
  done
}

db_dump() {
  sqlite3 -batch -noheader -separator '|' -nullvalue '<null>' "$E2E_DB" "SELECT * FROM PLIst ORDER BY PLID"
}

# Starts the display with a window manager and the program on a fresh
# playlist of n rows; sets MAIN_WID to the main window's id.
# Waits until the window manager has made the window active, so that keys
# typed next reach it (on a loaded machine the window is shown well before
# it takes the focus).
wait_active() {  # window
  for _ in $(seq 100); do
    [ "$(xdotool getactivewindow 2>/dev/null || true)" == "$1" ] && return 0
    sleep 0.1
  done
  fail "the window $1 never became active"
}

start_on_playlist() {  # rows
  e2e_display wm
  make_playlist "$1"
  start_app
  MAIN_WID=$(wait_window Form1)
  wait_active "$MAIN_WID"
  settle 1
}

# Asserts the program is still running (no error box ended it).
assert_running() {
  kill -0 "$APP_PID" 2>/dev/null || fail "the program ended"
  if xdotool search --onlyvisible --name '^playlistedit$' >/dev/null 2>&1; then
    fail "an error box is shown"
  fi
}

# Ends the program at once, for a test that starts it again.
kill_app() {
  if [ -n "$APP_PID" ]; then
    kill -9 "$APP_PID" 2>/dev/null || true
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=
  fi
}

# The program once more, on a fresh playlist of n rows, on the display that
# is already running.
restart_on_playlist() {  # rows
  kill_app
  make_playlist "$1"
  start_app
  MAIN_WID=$(wait_window Form1)
  wait_active "$MAIN_WID"
  settle 1
}

# Waits for a box titled $1, answers it with the key $2 and checks it is gone.
answer_box() {  # title key
  wait_window "$1" 5 >/dev/null
  settle
  xdotool key "$2"
  settle
  if xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; then fail "the box '$1' is still open"; fi
}

# The PLIDs of the file, in order, joined by "|".
db_plids() {
  db_query "SELECT group_concat(PLID, '|') FROM (SELECT PLID FROM PLIst ORDER BY PLID)"
}

# The clipboard's text after Ctrl+C in the program.
copied() {
  xdotool key ctrl+c
  settle
  xclip -o -selection clipboard
}
