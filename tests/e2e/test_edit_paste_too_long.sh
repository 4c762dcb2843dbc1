# A paste longer than the edit box can hold is refused whole with a message:
# the box's text and the stored title stay as they were, and the keyboard is
# back in the edit box. A paste that just fits is stored whole.
. "$E2E_LIB"

start_on_playlist 3
before=$(db_dump)
# The edit box has the focus at start, its placeholder selected.
head -c 100000 /dev/zero | tr '\0' 'a' | xclip -selection clipboard
xdotool key ctrl+v
answer_box playlistedit Return
assert_running
# Ctrl+C copies the edit box's selection: still the whole placeholder.
assert_eq "(MEMO)" "$(copied)" "edit box after the refused paste"
xdotool key Tab Down
settle
assert_eq "$before" "$(db_dump)" "file after the refused paste"
assert_eq "Title 1" "$(db_query "SELECT ATitel FROM PLIst WHERE PLID = 1")" "title"

# 32,767 two-byte letters (65,534 bytes) fit: stored whole on the next move.
python3 -c "import sys; sys.stdout.write('\u00e4' * 32767)" | xclip -selection clipboard
edit_box_click "$MAIN_WID"
xdotool key ctrl+v
settle 1
if xdotool search --onlyvisible --name '^playlistedit$' >/dev/null 2>&1; then fail "a box for a paste that fits"; fi
grid_click "$MAIN_WID" 0 0
assert_eq "32767 65534" "$(db_query "SELECT length(ATitel), length(CAST(ATitel AS BLOB)) FROM PLIst WHERE PLID = 2" | tr '|' ' ')" \
  "length of the pasted title in characters and bytes"
echo "ok"
