# Ctrl+Delete on a new row nothing was typed into: the confirmation box
# taking the keyboard focus does not drop the new row, so OK cancels just
# that row and no stored row is deleted; Escape keeps the new row. After the
# box the keyboard is back in the grid.
. "$E2E_LIB"

start_on_playlist 5
# A new row inserted before the third row.
xdotool key Tab Down Down Insert ctrl+Delete
answer_box Confirmation Return
assert_running
assert_eq "1|2|3|4|5" "$(db_plids)" "rows after OK on an inserted row"
assert_eq "3" "$(copied)" "current row after the new row was cancelled"

# A new row appended after the last row.
restart_on_playlist 5
xdotool key Tab ctrl+End Down ctrl+Delete
answer_box Confirmation Return
assert_running
assert_eq "1|2|3|4|5" "$(db_plids)" "rows after OK on an appended row"
assert_eq "5" "$(copied)" "current row after the new row was cancelled"

# Escape leaves the new row as it was: a PLID typed into it is written when
# moving away.
restart_on_playlist 5
xdotool key Tab ctrl+End Down ctrl+Delete
answer_box Confirmation Escape
xdotool type 7
xdotool key Up
settle
assert_running
assert_eq "1|2|3|4|5|7" "$(db_plids)" "rows after Escape and typing into the new row"
echo "ok"
