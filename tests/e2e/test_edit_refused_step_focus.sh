# The edit box had the keyboard when a step in the grid tried to write its
# typed title and the file refused the row: after OK (or Escape) the keyboard
# is back in the edit box, whatever the step was: a wheel turn over the grid,
# a click on another row's cell (which gives the grid the focus before it
# moves) or a click into the scroll bar. Ctrl+Delete there edits the box and
# never asks to delete the row whose change was just refused.
. "$E2E_LIB"

e2e_display wm
make_db "CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, ATitel TEXT, APfad TEXT, ARegist TEXT, AOpenv TEXT,
    Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT);
  INSERT INTO PLIst (PLID, ATitel, APfad) VALUES (1, 'one', '/m/1'), (2, 'two', '/m/2'), (3, 'three', '/m/3');
  CREATE TRIGGER noupd BEFORE UPDATE ON PLIst BEGIN SELECT RAISE(ABORT, 'no'); END;"
start_app
MAIN_WID=$(wait_window Form1)
wait_active "$MAIN_WID"
settle 1
before=$(db_dump)

# Ctrl+Delete in the grid would ask "Delete record?"; in the edit box it
# deletes text. A box that asks anyway is answered with Return, as a user
# does by habit, and the lost row shows in the file.
asks_nothing() {  # what
  xdotool key ctrl+Delete
  settle
  if xdotool search --onlyvisible --name '^Confirmation$' >/dev/null 2>&1; then
    xdotool key Return
    settle
    fail "$1: Ctrl+Delete asked to delete a row (the file then held: $(db_plids))"
  fi
  assert_eq "$before" "$(db_dump)" "$1: the file"
}

edit_box_click "$MAIN_WID"
xdotool type FOCUS
settle
grid_wheel "$MAIN_WID" 1
answer_box playlistedit Return
asks_nothing "after the refused wheel turn"

# A click on row 2's APfad cell, the box answered with Return, then with Escape.
for answer in Return Escape; do
  read -r x y <<<"$(grid_cell_point "$MAIN_WID" 1 2)"
  pointer_to "$x" "$y"
  xdotool click 1
  answer_box playlistedit "$answer"
  asks_nothing "after the refused click (answered with $answer)"
done

# A click into the scroll bar below its slider.
read -r wx wy _ _ <<<"$(window_geometry "$MAIN_WID")"
pointer_to $((wx + GRID_LEFT + 640 - 6)) $((wy + GRID_TOP + 80))
xdotool click 1
answer_box playlistedit Return
asks_nothing "after the refused scroll-bar click"

# The keys still reach the row: Tab goes into the grid, Escape there drops
# the refused change and Down moves on, writing nothing.
xdotool key Tab Escape Down
settle
assert_running
assert_eq "2" "$(copied)" "current row after Escape and Down in the grid"
assert_eq "$before" "$(db_dump)" "the file at the end"
echo "ok"
