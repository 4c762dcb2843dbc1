# Down on the last row opens a new row; digits typed into its PLID cell and
# Up write it to the file, its text columns NULL. Down and Up at once write
# nothing.
. "$E2E_LIB"

start_on_playlist 3
grid_click "$MAIN_WID" 0 0
before=$(db_dump)
xdotool key ctrl+End Down Up
settle
assert_eq "$before" "$(db_dump)" "an untouched new row"

xdotool key ctrl+End Down 7 7 Up
settle
assert_running
assert_eq "77|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>" \
  "$(db_dump | grep '^77|')" \
  "the new row"
assert_eq 4 "$(db_query "SELECT count(*) FROM PLIst")" "row count"
echo "ok"
