# A title typed in the edit box is written by a wheel turn over the grid,
# without the grid ever getting the focus.
. "$E2E_LIB"

start_on_playlist 5
map_keysyms odiaeresis
before=$(db_dump)
xdotool type --delay 30 "Wheeled 'in' ö"
settle
grid_wheel "$MAIN_WID" 1
assert_running
assert_eq "Wheeled 'in' ö" "$(db_query "SELECT ATitel FROM PLIst WHERE PLID = 1")" "the typed title"
assert_eq "$(printf '%s\n' "$before" | sed "1s/Title 1/Wheeled 'in' ö/")" "$(db_dump)" "everything else"
# The wheel at the last row appends nothing.
grid_wheel "$MAIN_WID" 10
assert_eq 5 "$(db_query "SELECT count(*) FROM PLIst")" "rows after wheeling past the end"
echo "ok"
