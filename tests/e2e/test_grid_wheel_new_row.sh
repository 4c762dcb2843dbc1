# One wheel step off a new row that was never touched lands on the row shown
# next to it, as Up and Down do: the new row goes away unwritten and is no
# step of its own.
. "$E2E_LIB"

start_on_playlist 3
before=$(db_dump)
grid_click "$MAIN_WID" 0 0
xdotool key Escape ctrl+End Down
settle
grid_wheel "$MAIN_WID" -1
assert_eq "3" "$(copied)" "the row after a wheel step up off a new row under the last"

# A row made with Insert above row 2: one step down lands on row 2.
xdotool key ctrl+Home Down Insert
settle
grid_wheel "$MAIN_WID" 1
assert_eq "2" "$(copied)" "the row after a wheel step down off an inserted row"
assert_running
assert_eq "$before" "$(db_dump)" "the file"
echo "ok"
