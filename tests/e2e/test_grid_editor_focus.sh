# The cell editor, left open for the edit box, takes the keys again when
# the keyboard comes back to the grid by Tab or Shift+Tab, on any row: the
# keys go to the editor that is shown, never to the grid behind it.
# Steps: a memo cell's editor holding "(MEMO" (F2, Backspace), a click into
# the edit box, Tab (or Shift+Tab) back; Ctrl+C copies the editor's text,
# Delete clears it (selected as the keyboard came back), Backspace finds
# nothing more to delete, and Up writes the empty text: NULL is stored.
. "$E2E_LIB"

path_of() { db_query "SELECT quote(APfad) FROM PLIst WHERE PLID = $1"; }

for back in Tab shift+Tab; do
  for row in 0 2; do
    if [ -z "$APP_PID" ]; then start_on_playlist 3; else restart_on_playlist 3; fi
    before=$(db_dump)
    grid_click "$MAIN_WID" 0 0
    for _ in $(seq "$row"); do xdotool key Down; done
    xdotool key Right Right F2 BackSpace
    settle
    edit_box_click "$MAIN_WID"
    xdotool key "$back"
    settle
    # Ctrl+C copies the editor's text, selected as the keyboard came back.
    printf 'marker' | xclip -selection clipboard
    assert_eq "(MEMO" "$(copied)" "the editor's text after $back (row $((row + 1)))"
    xdotool key Delete BackSpace Up
    settle
    assert_running
    plid=$((row + 1))
    assert_eq "NULL" "$(path_of "$plid")" "APfad of row $plid after $back"
    assert_eq "$(printf '%s\n' "$before" | sed "${plid}s|/music/$plid.mp3|<null>|")" "$(db_dump)" \
      "the file after $back on row $plid"
  done
done
echo "ok"
