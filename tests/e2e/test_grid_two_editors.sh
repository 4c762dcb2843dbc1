# The grid's cell editor and the edit box both show the title. Whichever the
# user typed into last is what the row holds when it is written: a title
# typed into the edit box after a change in the cell editor is written, and
# the cell editor never writes its older text over it. The move that writes
# the row is a wheel turn, a click on another row, or a click on a new row.
. "$E2E_LIB"

# The cell editor on row 1's title, Backspace ("(MEMO"), then the edit box.
change_title_in_both() {  # row
  grid_click "$MAIN_WID" "$1" 1
  xdotool key F2 BackSpace
  settle
  edit_box_click "$MAIN_WID"
  xdotool type --delay 30 "TYPED"
  settle
}
title_of() { db_query "SELECT quote(ATitel) FROM PLIst WHERE PLID = $1"; }

for move in wheel click; do
  if [ -z "$APP_PID" ]; then start_on_playlist 3; else restart_on_playlist 3; fi
  before=$(db_dump)
  change_title_in_both 0
  case $move in
    wheel) grid_wheel "$MAIN_WID" 1 ;;
    click) grid_click "$MAIN_WID" 2 0 ;;
  esac
  assert_running
  assert_eq "'TYPED'" "$(title_of 1)" "row 1's title after the $move"
  assert_eq "$(printf '%s\n' "$before" | sed "1s/Title 1/TYPED/")" "$(db_dump)" "the file after the $move"
  # The edit box shows the placeholder of the title now stored.
  [ "$move" == wheel ] || edit_box_click "$MAIN_WID"
  xdotool key ctrl+a
  assert_eq "(MEMO)" "$(copied)" "the edit box after the $move"
done

# The same on a new row: its title typed last in the edit box is the one
# written when the wheel moves off the row.
restart_on_playlist 1
grid_click "$MAIN_WID" 0 0
xdotool key ctrl+End Down
settle
change_title_in_both 1
grid_wheel "$MAIN_WID" -1
assert_running
assert_eq "1|2" "$(db_plids)" "rows after posting the new row"
assert_eq "'TYPED'" "$(title_of 2)" "the new row's title"
assert_eq "'Title 1'" "$(title_of 1)" "the row above"
echo "ok"
