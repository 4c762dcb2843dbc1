# A file whose foreign keys cannot be satisfied: PLIst's own reference to a
# table that does not exist, or another table's reference to a PLIst column
# that is not unique. The engine refuses every delete, and, by the kind, a new
# row or a change of the referenced column, with its generic text "SQL
# Error: SQL logic error"; nothing is written, and the refused row stays.
. "$E2E_LIB"
e2e_display wm

columns="ATitel TEXT, APfad TEXT, ARegist TEXT, AOpenv TEXT, Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT"
track="CREATE TABLE Track (id INTEGER PRIMARY KEY, title TEXT REFERENCES PLIst(ATitel));"
rows="INSERT INTO PLIst (PLID, ATitel) VALUES (1, 'a'), (2, 'b'), (3, 'c');"
message="SQL Error: SQL logic error"
file_rows() { db_query "SELECT group_concat(PLID || ':' || ATitel, ' ') FROM (SELECT * FROM PLIst ORDER BY PLID)"; }

# Answers the error box if one is shown; prints "refused" or "written".
outcome() {
  settle
  if xdotool search --onlyvisible --name '^playlistedit$' >/dev/null 2>&1; then
    answer_box playlistedit Return
    xdotool key Escape
    settle
    echo refused
  else
    echo written
  fi
}
edit_title() {
  grid_click "$MAIN_WID" 1 1
  edit_box_click "$MAIN_WID"
  xdotool type --delay 30 "typed"
  grid_click "$MAIN_WID" 0 1
  outcome
}
delete_row() {
  grid_click "$MAIN_WID" 1 0
  xdotool key ctrl+Delete
  answer_box Confirmation Return
  outcome
}
new_row() {
  grid_click "$MAIN_WID" 0 0
  xdotool key ctrl+End Down 4 2
  settle
  edit_box_click "$MAIN_WID"
  xdotool type --delay 30 "new"
  grid_click "$MAIN_WID" 0 1
  outcome
}

# Each case: its name, the file, the outcome of an edited title, a delete and
# a new row, and the rows the file holds afterwards.
cases=(
  "missing table|CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, $columns, Af6 TEXT REFERENCES Missing(id)); $rows|written refused refused|1:a 2:typed 3:c"
  "non-unique column|CREATE TABLE PLIst (PLID INTEGER PRIMARY KEY, $columns, Af6 TEXT); $track $rows|refused refused written|1:a 2:b 3:c 42:new"
)
for case in "${cases[@]}"; do
  IFS='|' read -r name sql expected after <<<"$case"
  kill_app
  make_db "$sql"
  start_app
  MAIN_WID=$(wait_window Form1)
  wait_active "$MAIN_WID"
  settle 1
  got="$(edit_title) $(delete_row) $(new_row)"
  assert_running
  assert_eq "$expected" "$got" "edit, delete and new row ($name)"
  refusals=$(tr ' ' '\n' <<<"$expected" | grep -c refused || true)
  assert_eq "$refusals" "$(grep -cxF "$message" "$APP_OUT" || true)" \
    "the refusals with \"$message\" in the debug log ($name)"
  assert_eq "$after" "$(file_rows)" "the file afterwards ($name)"
done
echo "ok"
