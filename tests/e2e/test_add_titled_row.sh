# Adding a row with a title, as README's recipe tells it, and the trap beside
# it: a new row left untouched for the edit box is removed, so the title
# typed next goes to the row the cursor is back on.
. "$E2E_LIB"
e2e_display wm

titles() { db_query "SELECT group_concat(PLID || ':' || ifnull(ATitel, '<null>'), ' ') FROM (SELECT * FROM PLIst ORDER BY PLID)"; }

# Each case: its name, the keys and clicks after the grid took the focus, and
# the rows the file holds afterwards (PLID:title).
trap_way() {  # the untouched new row goes when the edit box takes the focus
  xdotool key ctrl+End Down; settle
  edit_box_click "$MAIN_WID"
  xdotool type --delay 30 "New song"; xdotool key Tab Up
}
recipe_backspace() {  # PLID left empty: the file numbers the row
  xdotool key ctrl+End Down Home BackSpace; settle
  edit_box_click "$MAIN_WID"
  xdotool type --delay 30 "New song"; xdotool key Tab Up
}
recipe_number() {  # a PLID of one's own; a click on another row writes it
  xdotool key ctrl+End Down Home 4 2; settle
  edit_box_click "$MAIN_WID"
  xdotool type --delay 30 "New song"; settle
  grid_click "$MAIN_WID" 0 1
}
cases=(
  "trap_way|1:Title 1 2:Title 2 3:New song"
  "recipe_backspace|1:Title 1 2:Title 2 3:Title 3 4:New song"
  "recipe_number|1:Title 1 2:Title 2 3:Title 3 42:New song"
)
for case in "${cases[@]}"; do
  IFS='|' read -r name expected <<<"$case"
  restart_on_playlist 3
  grid_click "$MAIN_WID" 0 1
  "$name"
  settle
  assert_running
  assert_eq "$expected" "$(titles)" "the rows after $name"
done

# On an empty table typing into the edit box starts the new row itself.
kill_app
make_db "$(grep -v "^--" "$E2E_ROOT/dist/playlist.sql")"
start_app
MAIN_WID=$(wait_window Form1)
wait_active "$MAIN_WID"
settle 1
xdotool type --delay 30 "New song"
xdotool key Tab Down
settle
assert_running
assert_eq "1:New song" "$(titles)" "the rows after typing into the edit box on an empty table"
echo "ok"
