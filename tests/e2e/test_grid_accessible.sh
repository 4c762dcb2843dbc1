# The grid as a screen reader sees it over AT-SPI: a table named "Playlist"
# with the eleven columns and their titles, the column headers its first
# children and the cells after them, cells reading the PLID digits and
# the placeholders, the current cell announced as the cursor moves, the cell
# editor inside the current cell, Enter in the editor open in the last column
# giving the focus to the next row's first cell alone (never back to the cell
# it leaves on the way), row counts and row signals after a delete
# and Insert; the edit box, named by its field, comes first. The same walk must
# pass on a stock GtkTreeView of the same columns.
#
# Runs on its own D-Bus session bus, where the accessibility bus is started
# on demand; the programs load GTK's accessibility modules.
if [ -z "${E2E_OWN_BUS:-}" ]; then
  E2E_OWN_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
. "$E2E_LIB"

WALK="$(dirname "${BASH_SOURCE[0]}")/a11y_walk.py"
# pyatspi comes with Debian's own Python, whatever python3 is first on PATH.
PYTHON=/usr/bin/python3
"$PYTHON" -c 'import pyatspi' 2>/dev/null || fail "pyatspi is missing (Debian package python3-pyatspi)"
export GTK_MODULES=gail:atk-bridge
unset NO_AT_BRIDGE

start_on_playlist 3
"$PYTHON" "$WALK" --pid "$APP_PID" --rows 3 --edit-box ATitel --confirm-delete --editor-in-cell --enter-at-row-end ||
  fail "the walk over the grid"
assert_running
# The new row was never written; the second delete removed PLID 2.
assert_eq "1|3" "$(db_query "SELECT group_concat(PLID, '|') FROM (SELECT PLID FROM PLIst ORDER BY PLID)")" \
  "rows after the walk"
kill -9 "$APP_PID"
wait "$APP_PID" 2>/dev/null || true
APP_PID=

# The same walk over a stock tree view.
"$STOCK_TREEVIEW_BIN" 3 >"$E2E_TMP/stock.out" 2>&1 &
APP_PID=$!
wait_window "Stock grid" >/dev/null
settle 1
"$PYTHON" "$WALK" --pid "$APP_PID" --rows 3 || fail "the walk over a stock tree view"
echo "ok"
