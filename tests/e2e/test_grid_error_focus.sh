# After the error box of a failed post is answered with OK, the keyboard is
# back where it was before the failed step: in the grid with its cell editor
# closed, or in the cell editor with its text; the next keys correct the row,
# cancel it, or move on. The key, the click and the wheel behave alike.
. "$E2E_LIB"

dump_before=
fresh() {  # first start or restart on five rows
  if [ -z "$APP_PID" ]; then start_on_playlist 5; else restart_on_playlist 5; fi
  dump_before=$(db_dump)
}
title_of() { db_query "SELECT ATitel FROM PLIst WHERE PLID = $1"; }

# PLID 2 changed to 1 (taken) with the editor closed by Enter; Down fails.
fresh
xdotool key Tab Down
xdotool type 1
xdotool key Return shift+Tab Down
answer_box playlistedit Return
assert_eq "$dump_before" "$(db_dump)" "file after the failed post"
# Ctrl+C in the grid copies the pending PLID (in the edit box it would copy
# the placeholder); a new PLID typed and Down write it to the same row.
assert_eq "1" "$(copied)" "cell copied after OK"
xdotool key BackSpace
xdotool type 7
xdotool key Return shift+Tab Down
settle
assert_running
assert_eq "1|3|4|5|7" "$(db_plids)" "rows after correcting the PLID"
assert_eq "Title 2" "$(title_of 7)" "title of the corrected row"

# The same, cancelled with Escape; Down then moves on.
fresh
xdotool key Tab Down
xdotool type 1
xdotool key Return shift+Tab Down
answer_box playlistedit Return
xdotool key Escape Down
settle
assert_eq "3" "$(copied)" "current row after Escape and Down"
assert_eq "$dump_before" "$(db_dump)" "file after cancelling"

# The cell editor open with "2" on row 1 when the post fails, by a key, a
# click on another row, a wheel turn or a click into the scroll bar: after
# OK the editor still holds "2" with the caret after it, and takes End,
# Backspace and digits.
for step in key click wheel bar; do
  fresh
  xdotool key Tab
  xdotool type 2
  case $step in
    key) xdotool key Down ;;
    click) read -r x y <<<"$(grid_cell_point "$MAIN_WID" 2 1)"; pointer_to "$x" "$y"; xdotool click 1 ;;
    wheel) read -r x y <<<"$(grid_cell_point "$MAIN_WID" 1 1)"; pointer_to "$x" "$y"; xdotool click 5 ;;
    bar) read -r x y _ _ <<<"$(window_geometry "$MAIN_WID")"
      pointer_to $((x + GRID_LEFT + 640 - 6)) $((y + GRID_TOP + 60)); xdotool click 1 ;;
  esac
  answer_box playlistedit Return
  assert_eq "$dump_before" "$(db_dump)" "file after the failed post ($step)"
  xdotool key End BackSpace
  xdotool type 9
  xdotool key Return shift+Tab Down
  settle
  assert_running
  assert_eq "2|3|4|5|9" "$(db_plids)" "rows after correcting in the editor ($step)"
  assert_eq "Title 1" "$(title_of 9)" "title of the corrected row ($step)"
done

# The edit box had the keyboard when a wheel turn over the grid failed to
# post: after OK it has it again (Ctrl+C copies its selected placeholder, in
# the grid it would copy the pending PLID), and Escape in the grid then
# cancels the row.
fresh
xdotool key Tab Down
xdotool type 1
xdotool key Return shift+Tab
edit_box_click "$MAIN_WID"
grid_wheel "$MAIN_WID" 1
answer_box playlistedit Return
assert_eq "(MEMO)" "$(copied)" "copied from the edit box after OK"
xdotool key Tab Escape Down
settle
assert_eq "3" "$(copied)" "current row after cancelling in the grid"
assert_eq "$dump_before" "$(db_dump)" "file after the wheel case"

# A PLID text that is no number: the same editor comes back; Escape closes
# it, a second Escape cancels the row, and Down moves.
fresh
xdotool key Tab
xdotool type 1-2
xdotool key Down
answer_box playlistedit Return
xdotool key Escape Escape Down
settle
assert_eq "2" "$(copied)" "current row after Escape, Escape and Down"
assert_eq "$dump_before" "$(db_dump)" "file after cancelling the bad PLID"
echo "ok"
