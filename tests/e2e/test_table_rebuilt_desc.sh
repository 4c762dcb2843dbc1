# Another program rebuilds the table while the window is open as
# PLID INTEGER PRIMARY KEY DESC, which the engine does not take as the row id
# but which reads as the same columns, types and key. Before the program has
# written a new row without a PLID, that is the same definition: an edit, a
# new row and a delete go through, every one on its own row, and the new
# row's empty PLID stays NULL, as on a file made that way. Once the program
# has written such a row (and so asked whether the engine numbers PLID), the
# same rebuild refuses the next write.
. "$E2E_LIB"
e2e_display wm

rebuild() {
  db_exec "BEGIN; CREATE TABLE Rebuilt (PLID INTEGER PRIMARY KEY DESC, ATitel TEXT, APfad TEXT, ARegist TEXT,
    AOpenv TEXT, Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT);
    INSERT INTO Rebuilt SELECT * FROM PLIst; DROP TABLE PLIst; ALTER TABLE Rebuilt RENAME TO PLIst; COMMIT;"
}
rows() { db_query "SELECT group_concat(rowid || ':' || quote(PLID) || ':' || ATitel, ' ') FROM (SELECT rowid, * FROM PLIst ORDER BY rowid)"; }
# A new row at the end with PLID left empty and a title from the edit box,
# written by Tab and Up.
new_row() {  # title
  xdotool key ctrl+End Down Home BackSpace
  settle
  edit_box_click "$MAIN_WID"
  xdotool type --delay 30 "$1"
  xdotool key Tab Up
  settle
}

restart_on_playlist 3
rebuild
grid_click "$MAIN_WID" 1 1
edit_box_click "$MAIN_WID"
xdotool type --delay 30 "typed"
grid_click "$MAIN_WID" 0 1
assert_running
assert_eq "1:1:Title 1 2:2:typed 3:3:Title 3" "$(rows)" "the file after an edit on the rebuilt table"
new_row "new"
assert_running
assert_eq "1:1:Title 1 2:2:typed 3:3:Title 3 4:NULL:new" "$(rows)" "the file after a new row on the rebuilt table"
xdotool key Escape ctrl+Home
settle
xdotool key ctrl+Delete
answer_box Confirmation Return
assert_running
assert_eq "2:2:typed 3:3:Title 3 4:NULL:new" "$(rows)" "the file after deleting the first row of the rebuilt table"

# A new row written first: the program has asked whether PLID is the row id.
restart_on_playlist 3
xdotool key Tab
new_row "first"
assert_running
assert_eq "1:1:Title 1 2:2:Title 2 3:3:Title 3 4:4:first" "$(rows)" "the file after a new row"
rebuild
xdotool key Escape ctrl+Home
settle
edit_box_click "$MAIN_WID"
xdotool type --delay 30 "typed"
xdotool key Tab Down
answer_box playlistedit Return
grep -qF "ZQuery1 : Another program changed the database's table definitions" "$APP_OUT" ||
  fail "the refusal is missing from the debug log"
assert_eq "1:1:Title 1 2:2:Title 2 3:3:Title 3 4:4:first" "$(rows)" "the file after the refused edit"
echo "ok"
