# What the Orca screen reader speaks, key by key, in the program and in a
# stock GtkTreeView of the same rows (tests/e2e/orca_speech.py holds the
# table of cases: keys and the speech expected on each side): one
# announcement per step, for the cell the step ends on; the row's state (new,
# being edited, a change dropped, a failed write kept); the focus never left
# on a row that went away. The table is printed at the end.
#
# Orca runs here with its own D-Bus session and accessibility bus, its
# settings in a fresh folder (no first-run questions), its speech read from
# its debug log. speech-dispatcher gets a silent output of the test's own (a
# null ALSA device), so no sound server or sound card is needed: without
# one, its default output fails and Orca hangs on its first utterance. A
# run where speech-dispatcher cannot speak fails with that reason before
# Orca starts. Every wait is
# bounded: the whole test ends within ORCA_TEST_SECONDS (default 450), and a
# failure shows the end of Orca's log. Nothing it started outlives it
# (orca_session.py ends whatever is left: Orca, speech-dispatcher, the
# buses, the X server).
E2E_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
PYTHON=/usr/bin/python3
if [ -z "${E2E_OWN_BUS:-}" ]; then
  # A home of its own, set before the session bus starts, so the bus and the
  # services it starts (the accessibility bus, whose socket lives in the
  # home's cache) and Orca find nothing of the user's or of another run's.
  ORCA_TEST_HOME=$(mktemp -d /tmp/playlistedit-orca-XXXXXX)
  export ORCA_TEST_HOME HOME="$ORCA_TEST_HOME/home" XDG_CONFIG_HOME="$ORCA_TEST_HOME/config" \
    XDG_DATA_HOME="$ORCA_TEST_HOME/data" XDG_CACHE_HOME="$ORCA_TEST_HOME/cache" \
    XDG_RUNTIME_DIR="$ORCA_TEST_HOME/runtime"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  # speech-dispatcher reads the user's configuration in place of the
  # machine's: its output modules play through ALSA, whose default device
  # here swallows every sample.
  mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher"
  echo 'AudioOutputMethod "alsa"' >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf"
  echo 'pcm.!default { type null }' >"$HOME/.asoundrc"
  seconds=${ORCA_TEST_SECONDS:-450}
  # The steps stop a little before the whole run is ended.
  export ORCA_TEST_DEADLINE=$(($(date +%s) + seconds - 20))
  status=0
  E2E_OWN_BUS=1 "$PYTHON" "$E2E_DIR/orca_session.py" "$seconds" dbus-run-session -- bash "$0" "$@" || status=$?
  log="$ORCA_TEST_HOME/orca.log"
  if [ $status -ne 0 ] && [ -f "$log" ]; then
    echo "--- what Orca spoke last:" >&2
    grep -a "SPEECH OUTPUT:" "$log" | tail -n 20 | cut -c1-200 >&2 || true
    echo "--- the end of Orca's log:" >&2
    tail -n 60 "$log" | cut -c1-200 >&2
  fi
  # ORCA_LOG_KEEP=FILE keeps Orca's log for a look at what it heard.
  if [ -n "${ORCA_LOG_KEEP:-}" ] && [ -f "$log" ]; then cp "$log" "$ORCA_LOG_KEEP"; fi
  rm -rf "$ORCA_TEST_HOME"
  exit $status
fi
. "$E2E_LIB"
# Orca speaks in the language of the locale: the table is in English.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset LANGUAGE
command -v orca >/dev/null || fail "orca is missing (Debian package orca)"
"$PYTHON" -c 'import pyatspi' 2>/dev/null || fail "pyatspi is missing (Debian package python3-pyatspi)"
SPEECH="$E2E_DIR/orca_speech.py"
export GTK_MODULES=gail:atk-bridge
unset NO_AT_BRIDGE

ORCA_LOG="$ORCA_TEST_HOME/orca.log"
RESULTS="$E2E_TMP/results"
ORCA_PID=
stop_orca() {
  if [ -n "$ORCA_PID" ]; then
    kill "$ORCA_PID" 2>/dev/null || true
    for _ in $(seq 30); do kill -0 "$ORCA_PID" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$ORCA_PID" 2>/dev/null || true
    wait "$ORCA_PID" 2>/dev/null || true
  fi
  ORCA_PID=
}
# The table so far is printed whatever ends the test.
reported=
report() { reported=1; "$PYTHON" "$SPEECH" report "$RESULTS" || true; }
trap 'stop_orca; if [ -z "$reported" ] && [ -s "$RESULTS" ]; then report; fi; e2e_cleanup' EXIT

log_size() { stat -c %s "$ORCA_LOG" 2>/dev/null || echo 0; }
# Waits until Orca has said $1 (or taken "focus:[role | name]" as its focus)
# after byte $2 of its log and fell quiet.
wait_spoken() {
  "$PYTHON" "$SPEECH" "$ORCA_LOG" ready "$1" "$2" ||
    { echo "--- Orca's output:" >&2; cat "$E2E_TMP/orca.out" >&2; fail "Orca's speech"; }
}
# Presses the steps of one run of the table and checks what Orca spoke.
speech_run() {  # run [cells]
  "$PYTHON" "$SPEECH" "$ORCA_LOG" "$RESULTS" "$@" || failed+=" $1"
}
# ORCA_TEST_RUNS="failed-write stock" runs only those runs of the table (a
# quicker look while working on one case); every run by default.
wanted() { [ -z "${ORCA_TEST_RUNS:-}" ] || [[ " $ORCA_TEST_RUNS " == *" $1 "* ]]; }
failed=

# speech-dispatcher must finish an utterance before Orca can be heard at
# all: spd-say starts it in the test's own runtime folder and waits for the
# end of speaking. It stays running for Orca.
if ! timeout 20 spd-say --wait "speech check" >"$E2E_TMP/spd-say.out" 2>&1; then
  cat "$E2E_TMP/spd-say.out" >&2
  for log in "$XDG_RUNTIME_DIR"/speech-dispatcher/log/*.log; do
    [ -f "$log" ] && { echo "--- $log:" >&2; grep -a -i -E "error|fail" "$log" | tail -n 10 >&2; }
  done
  fail "Orca cannot speak: speech-dispatcher could not finish an utterance (no working speech output; waited at most 20 s)"
fi

# One display and its window manager for Orca and the programs.
e2e_display wm
: >"$ORCA_LOG"
# Orca's log is written line by line (orca_site/sitecustomize.py), so the
# test reads speech as soon as it is spoken.
ORCA_TEST_LOG="$ORCA_LOG" PYTHONPATH="$E2E_DIR/orca_site" \
  orca -u "$E2E_TMP/orca-prefs" --debug-file "$ORCA_LOG" >"$E2E_TMP/orca.out" 2>&1 &
ORCA_PID=$!
# The waits for Orca's speech end as soon as Orca has.
export ORCA_TEST_PID=$ORCA_PID
wait_spoken "Screen reader on." 0

# The program on three rows; the cells it clicks, as shown with the grid
# scrolled to the top and left.
if wanted program; then
offset=$(log_size)
make_playlist 3
start_app
MAIN_WID=$(wait_window Form1)
wait_spoken "focus:[text | ATitel]" "$offset"  # the edit box has the focus
for row in 0 1 2; do
  for column in 0 1 2; do echo "cell $row $column $(grid_cell_point "$MAIN_WID" $row $column)"; done
done >"$E2E_TMP/cells"
speech_run program "$E2E_TMP/cells"
assert_running
assert_eq "1|2|3" "$(db_plids)" "rows after the keys"
fi

# An empty table.
if wanted empty; then
offset=$(log_size)
restart_on_playlist 0
wait_spoken "focus:[text | ATitel]" "$offset"
speech_run empty
assert_running
assert_eq "" "$(db_plids)" "rows after the keys"
fi

# A failed write.
if wanted failed-write; then
offset=$(log_size)
restart_on_playlist 3
wait_spoken "focus:[text | ATitel]" "$offset"
speech_run failed-write
assert_running
assert_eq "1|2|3" "$(db_plids)" "rows after the failed write"
fi

# Rows written by moves: read back from the file.
if wanted writes; then
offset=$(log_size)
restart_on_playlist 6
wait_spoken "focus:[text | ATitel]" "$offset"
for row in 0 1 2 3 4 5; do
  for column in 0 1 2; do echo "cell $row $column $(grid_cell_point "$MAIN_WID" $row $column)"; done
done >"$E2E_TMP/cells"
speech_run writes "$E2E_TMP/cells"
assert_running
assert_eq "3|4|5|6|7|8|99" "$(db_plids)" "rows after the writes"
# The titles changed in the editor (its last character taken) and written by Down, Up, Ctrl+End and the wheel.
assert_eq "6|7|8" "$(db_query "SELECT group_concat(PLID, '|') FROM (SELECT PLID FROM PLIst WHERE ATitel = '(MEMO' ORDER BY PLID)")" \
  "rows whose title was written"
kill_app
fi

# A title the table holds already, refused by its UNIQUE constraint.
if wanted title-taken; then
offset=$(log_size)
kill_app
make_db "CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel TEXT UNIQUE, APfad TEXT, ARegist TEXT, AOpenv TEXT,
    Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT);
  INSERT INTO PLIst (PLID, ATitel) VALUES (1, 'Alpha'), (2, 'Beta'), (3, 'Gamma');"
start_app
MAIN_WID=$(wait_window Form1)
wait_active "$MAIN_WID"
wait_spoken "focus:[text | ATitel]" "$offset"
for row in 0 1 2; do
  for column in 0 1 2; do echo "cell $row $column $(grid_cell_point "$MAIN_WID" $row $column)"; done
done >"$E2E_TMP/cells"
speech_run title-taken "$E2E_TMP/cells"
assert_running
assert_eq "Alpha|Beta|Gamma" "$(db_query "SELECT group_concat(ATitel, '|') FROM (SELECT ATitel FROM PLIst ORDER BY PLID)")" \
  "titles after the refused title"
kill_app
fi

# The stock tree view, its cursor on the first cell, and the entry before
# it; it prints its cells' screen points once shown.
if wanted stock; then
offset=$(log_size)
"$STOCK_TREEVIEW_BIN" 3 --cursor --entry >"$E2E_TMP/stock.out" 2>&1 &
APP_PID=$!
wait_window "Stock grid" >/dev/null
wait_spoken "focus:[table cell | 1]" "$offset"
for _ in $(seq 50); do grep -q "^cell 2 10 " "$E2E_TMP/stock.out" && break; sleep 0.1; done
speech_run stock "$E2E_TMP/stock.out"
kill_app
fi

report
[ -z "$failed" ] || fail "what Orca spoke differs from the table in:$failed"
echo "ok"
