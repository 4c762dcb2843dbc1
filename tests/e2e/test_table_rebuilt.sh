# Another program rebuilds the table while the window is open, PLID no
# longer its row id and a row 4 of its own in it. A new row at the end with
# PLID empty and a title typed into the edit box, then a click on another
# row: the write is refused with a message, nothing is written, and the
# other program's rows stay as it left them; the same for a title typed on
# an existing row.
. "$E2E_LIB"

e2e_display wm
make_playlist 3
start_app
MAIN_WID=$(wait_window Form1)
settle 1

rebuilt="1|a
2|b
4|four"
db_exec "DROP TABLE PLIst; CREATE TABLE PLIst (PLID INTEGER, ATitel TEXT, APfad TEXT, ARegist TEXT,
  AOpenv TEXT, Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT);
  INSERT INTO PLIst (PLID, ATitel) VALUES (1, 'a'), (2, 'b'), (4, 'four');"
file_rows() { db_query "SELECT PLID, ATitel FROM PLIst ORDER BY rowid"; }
message="ZQuery1 : Another program changed the database's table definitions after table \"PLIst\" was read; nothing was written."

# The new row under the last one, its title typed into the edit box.
grid_click "$MAIN_WID" 0 0
xdotool key ctrl+End Down
settle
edit_box_click "$MAIN_WID"
xdotool type --delay 30 "new title"
grid_click "$MAIN_WID" 0 1
answer_box playlistedit Return
grep -qF "$message" "$APP_OUT" || fail "the refusal is missing from the debug log"
assert_eq "$rebuilt" "$(file_rows)" "the other program's rows after the refused new row"
# The typed title is still there: the edit box shows the placeholder of a
# value, not that of NULL. The new row is then given up with Escape.
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended"
edit_box_click "$MAIN_WID"
xdotool key ctrl+a
assert_eq "(MEMO)" "$(copied)" "the edit box after the refused new row"
xdotool key Escape
settle
assert_running
assert_eq "$rebuilt" "$(file_rows)" "the other program's rows after Escape"

# A title typed on row 2, then a click on row 1: refused the same way.
grid_click "$MAIN_WID" 1 1
edit_box_click "$MAIN_WID"
xdotool type --delay 30 "typed"
grid_click "$MAIN_WID" 0 1
answer_box playlistedit Return
assert_eq 2 "$(grep -cF "$message" "$APP_OUT")" "refusals in the debug log"
assert_eq "$rebuilt" "$(file_rows)" "the other program's rows after the refused edit"
echo "ok"
