# Giving the edit box the focus and leaving it without typing writes
# nothing, also while the row is in edit state.
. "$E2E_LIB"

start_on_playlist 4
before=$(db_dump)
# The edit box has the focus at start: leave it for the grid, come back by
# a click, leave again, and move through the rows.
xdotool key Tab
settle
edit_box_click "$MAIN_WID"
grid_click "$MAIN_WID" 1 0
grid_click "$MAIN_WID" 2 0
assert_eq "$before" "$(db_dump)" "after focusing and leaving"

# In edit state: Backspace in a PLID cell, then Escape in the cell editor
# drops the text but leaves the row in edit state; the edit box visited and
# left adds nothing; the next move finds nothing changed.
xdotool key BackSpace Escape
settle
edit_box_click "$MAIN_WID"
grid_click "$MAIN_WID" 0 0
assert_running
assert_eq "$before" "$(db_dump)" "after visiting the edit box during an edit"
echo "ok"
