# A file whose playlist references itself with ON DELETE CASCADE: deleting a
# row also deletes its child. The grid then shows what the file holds (the
# accessible table counts the file's rows), the keys the engine gives two new
# rows again (2 and 3) stand for those rows only, and a title typed on the
# row with key 3 lands on that row and no other.
if [ -z "${E2E_OWN_BUS:-}" ]; then
  E2E_OWN_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
. "$E2E_LIB"

ROWS="$(dirname "${BASH_SOURCE[0]}")/a11y_rows.py"
PYTHON=/usr/bin/python3
"$PYTHON" -c 'import pyatspi' 2>/dev/null || fail "pyatspi is missing (Debian package python3-pyatspi)"
export GTK_MODULES=gail:atk-bridge
unset NO_AT_BRIDGE

table_rows() { "$PYTHON" "$ROWS" --pid "$APP_PID" || fail "no accessible table"; }
file_rows() { db_query "SELECT count(*) FROM PLIst"; }

e2e_display wm
make_db "CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel TEXT, APfad TEXT, ARegist TEXT, AOpenv TEXT,
  Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT,
  parent INTEGER REFERENCES PLIst(PLID) ON DELETE CASCADE);
INSERT INTO PLIst(PLID,ATitel,parent) VALUES (1,'one',NULL),(2,'two',NULL),(3,'three',2);"
start_app
MAIN_WID=$(wait_window Form1)
wait_active "$MAIN_WID"
settle 1
assert_eq 3 "$(table_rows)" "accessible rows at the start"

# 1. Delete 'two': its child 'three' goes with it.
grid_click "$MAIN_WID" 1 0
xdotool key ctrl+Delete
answer_box Confirmation Return
assert_running
assert_eq "1" "$(db_plids)" "the file after the delete"
assert_eq "$(file_rows)" "$(table_rows)" "accessible rows after the delete"
assert_eq "1" "$(copied)" "the current row after the delete"

# 2. Two new rows with PLID left empty (a digit typed and taken back, so the
# row is written): the engine gives them 2 and 3.
for _ in 1 2; do
  xdotool key ctrl+End Down 5 BackSpace Up
  settle
done
assert_running
assert_eq "1:one|2:-|3:-" \
  "$(db_query "SELECT group_concat(PLID || ':' || ifnull(ATitel, '-'), '|') FROM (SELECT * FROM PLIst ORDER BY PLID)")" \
  "the file after the new rows"
assert_eq "$(file_rows)" "$(table_rows)" "accessible rows after the new rows"

# 3. The last row shown is the second new one, PLID 3: a title typed there
# and written by the wheel goes to that row, the only one with that key.
grid_click "$MAIN_WID" 2 0
assert_eq "3" "$(copied)" "the third row shown"
edit_box_click "$MAIN_WID"
xdotool key ctrl+a
xdotool type --delay 30 "STALE"
settle
grid_wheel "$MAIN_WID" -1
assert_running
assert_eq "1:one|2:-|3:STALE" \
  "$(db_query "SELECT group_concat(PLID || ':' || ifnull(ATitel, '-'), '|') FROM (SELECT * FROM PLIst ORDER BY PLID)")" \
  "the file after the edit"
assert_eq "$(file_rows)" "$(table_rows)" "accessible rows at the end"
echo "ok"
