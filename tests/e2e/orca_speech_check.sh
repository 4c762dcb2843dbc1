# What the Orca screen reader speaks, key by key, in the program and in a
# stock GtkTreeView of the same rows (tests/e2e/orca_speech.py holds the
# table of keys and speech): one announcement per step, for the cell the step
# ends on; the row's state (new, being edited, a change dropped, a failed
# write kept); the focus never left on a row that went away.
#
# Orca runs here with its own D-Bus session and accessibility bus, its
# settings in a fresh folder (no first-run questions), its speech read from
# its debug log; speech-dispatcher need not produce sound.
#
# A home of its own, set before the session bus starts, so the bus and the
# services it starts (the accessibility bus, whose socket lives in the home's
# cache) and Orca find nothing of the user's or of another run's.
if [ -z "${E2E_OWN_BUS:-}" ]; then
  ORCA_TEST_HOME=$(mktemp -d /tmp/playlistedit-orca-XXXXXX)
  export ORCA_TEST_HOME HOME="$ORCA_TEST_HOME/home" XDG_CONFIG_HOME="$ORCA_TEST_HOME/config" \
    XDG_DATA_HOME="$ORCA_TEST_HOME/data" XDG_CACHE_HOME="$ORCA_TEST_HOME/cache" \
    XDG_RUNTIME_DIR="$ORCA_TEST_HOME/runtime"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  status=0
  E2E_OWN_BUS=1 dbus-run-session -- bash "$0" "$@" || status=$?
  rm -rf "$ORCA_TEST_HOME"
  exit $status
fi
. "$E2E_LIB"
command -v orca >/dev/null || fail "orca is missing (Debian package orca)"
SPEECH="$(dirname "${BASH_SOURCE[0]}")/orca_speech.py"
PYTHON=/usr/bin/python3
export GTK_MODULES=gail:atk-bridge
unset NO_AT_BRIDGE

ORCA_LOG="$E2E_TMP/orca.log"
ORCA_PID=
stop_orca() {
  if [ -n "$ORCA_PID" ]; then kill "$ORCA_PID" 2>/dev/null || true; wait "$ORCA_PID" 2>/dev/null || true; fi
  ORCA_PID=
}
# ORCA_LOG_KEEP=FILE keeps Orca's log for a look at what it heard.
trap 'stop_orca; if [ -n "${ORCA_LOG_KEEP:-}" ]; then cp "$ORCA_LOG" "$ORCA_LOG_KEEP"; fi; e2e_cleanup' EXIT

log_size() { stat -c %s "$ORCA_LOG" 2>/dev/null || echo 0; }
# Waits until Orca has said $1 after byte $2 of its log and fell quiet.
wait_spoken() { "$PYTHON" "$SPEECH" "$ORCA_LOG" ready "$1" "$2" || fail "Orca's speech (log: $ORCA_LOG)"; }

e2e_display wm
: >"$ORCA_LOG"
# Orca's log is written line by line (orca_site/sitecustomize.py), so the
# test reads speech as soon as it is spoken.
ORCA_TEST_LOG="$ORCA_LOG" PYTHONPATH="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/orca_site" \
  orca -u "$E2E_TMP/orca-prefs" --debug-file "$ORCA_LOG" >"$E2E_TMP/orca.out" 2>&1 &
ORCA_PID=$!
wait_spoken "Screen reader on." 0

# The program on three rows.
offset=$(log_size)
start_on_playlist 3
wait_spoken "(MEMO) selected." "$offset"  # the edit box has the focus
"$PYTHON" "$SPEECH" "$ORCA_LOG" program || fail "what Orca spoke in the program"
assert_running
assert_eq "1|2|3" "$(db_plids)" "rows after the keys"
kill_app

# An empty table.
offset=$(log_size)
restart_on_playlist 0
wait_spoken "(memo) selected." "$offset"
"$PYTHON" "$SPEECH" "$ORCA_LOG" empty || fail "what Orca spoke on an empty table"
assert_running
assert_eq "" "$(db_plids)" "rows after the keys"
kill_app

# A failed write.
offset=$(log_size)
restart_on_playlist 3
wait_spoken "(MEMO) selected." "$offset"
"$PYTHON" "$SPEECH" "$ORCA_LOG" failed-write || fail "what Orca spoke around a failed write"
assert_running
assert_eq "1|2|3" "$(db_plids)" "rows after the failed write"
kill_app

# The stock tree view.
offset=$(log_size)
"$STOCK_TREEVIEW_BIN" 3 >"$E2E_TMP/stock.out" 2>&1 &
APP_PID=$!
wait_window "Stock grid" >/dev/null
wait_spoken "table with 3 rows 11 columns." "$offset"
"$PYTHON" "$SPEECH" "$ORCA_LOG" stock || fail "what Orca spoke in the stock tree view"
kill_app
echo "ok"
