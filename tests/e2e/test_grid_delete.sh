# Ctrl+Delete in the grid asks "Delete record?"; OK removes the current row
# from the file, Escape (or Cancel) removes nothing.
. "$E2E_LIB"

start_on_playlist 4
grid_click "$MAIN_WID" 1 0
before=$(db_dump)

xdotool key ctrl+Delete
box=$(wait_window Confirmation 5)
xdotool key Escape
settle
assert_running
assert_eq "$before" "$(db_dump)" "after Escape"

xdotool key ctrl+Delete
box=$(wait_window Confirmation 5)
settle
xdotool key Return  # OK is the default button
settle
assert_running
assert_eq "1|3|4" "$(db_query "SELECT group_concat(PLID, '|') FROM (SELECT PLID FROM PLIst ORDER BY PLID)")" \
  "rows after OK"
xdotool search --onlyvisible --name '^Confirmation$' >/dev/null 2>&1 && fail "the box is still open"

# The focus is back in the grid: Down moves on from the deleted row's place.
xdotool key Down ctrl+c
settle
assert_eq "4" "$(xclip -o -selection clipboard)" "current row after deleting"
echo "ok"
