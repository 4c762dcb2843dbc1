# Ctrl+C in the grid copies the current cell's text: PLID's decimal number,
# a text column's placeholder.
. "$E2E_LIB"

e2e_display wm
make_playlist 3
db_exec "UPDATE PLIst SET PLID = -42 WHERE PLID = 2"
start_app
MAIN_WID=$(wait_window Form1)
settle 1
grid_click "$MAIN_WID" 0 0   # PLID -42 comes first in the engine's order of rowids
xdotool key ctrl+c
settle
assert_eq "-42" "$(xclip -o -selection clipboard)" "PLID copied"
xdotool key Right ctrl+c
settle
assert_eq "(MEMO)" "$(xclip -o -selection clipboard)" "ATitel copied"
xdotool key Right Right ctrl+c
settle
assert_eq "(memo)" "$(xclip -o -selection clipboard)" "a NULL text column copied"
echo "ok"
