# The typical change: the edit box has the focus with its placeholder
# selected at start; a title typed with quotes and non-ASCII letters replaces
# the placeholder; a click on another row of the grid writes exactly that
# title into the row, and nothing else changes.
. "$E2E_LIB"

start_on_playlist 5
before=$(db_dump)
title="It's \"grüße\" – ça va"
xdotool type --delay 30 "$title"
settle
assert_eq "$before" "$(db_dump)" "nothing written while typing"
grid_click "$MAIN_WID" 2 1
assert_running
assert_eq "$title" "$(db_query "SELECT ATitel FROM PLIst WHERE PLID = 1")" "the typed title"
expected=$(printf '%s\n' "$before" | sed "1s/^1|Title 1|/1|$(printf '%s' "$title" | sed 's/[&/\]/\\&/g')|/")
assert_eq "$expected" "$(db_dump)" "the other columns and rows"

# The edit box shows the placeholder again, not the title: copy its text.
edit_box_click "$MAIN_WID"
xdotool key ctrl+c
settle
assert_eq "(MEMO)" "$(xclip -o -selection clipboard)" "the edit box's text"
echo "ok"
