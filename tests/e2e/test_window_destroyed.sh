# The main window's X window destroyed by another program (a session tool, a
# crashed window manager; here `xdotool windowclose`) ends the program as
# closing the window does: within a few seconds, with status 0, the change
# not yet written dropped and the file whole. With the delete confirmation
# open, the box stays until it is answered, and the program ends after it.
. "$E2E_LIB"

# How the row is left before the window goes: typing in the edit box not yet
# taken over; the typed title taken over into the row (edit state); a new row
# with a PLID typed in the grid's open cell editor (insert state).
for how in typing written new-row; do
  start_on_playlist 3
  before=$(db_dump)
  case $how in
    typing) xdotool type --delay 30 "Unsaved title" ;;
    written) xdotool type --delay 30 "Unsaved title"; xdotool key Tab ;;
    new-row) grid_click "$MAIN_WID" 0 0; xdotool key ctrl+End Down Home 4 2 ;;
  esac
  settle
  assert_running
  xdotool windowclose "$MAIN_WID"
  wait_exit 5
  assert_eq 0 "$APP_STATUS" "exit status ($how)"
  assert_eq "$before" "$(db_dump)" "the file ($how)"
  assert_eq ok "$(db_query "PRAGMA integrity_check")" "integrity of the file ($how)"
  # GTK's own warning about the window is expected; nothing else of GTK's.
  if grep -v "unexpectedly destroyed" "$APP_ERR" | grep -qE "CRITICAL|WARNING"; then
    fail "GTK complained while the program ended ($how)"
  fi
  if [ -n "$WM_PID" ]; then kill "$WM_PID" 2>/dev/null || true; WM_PID=; fi
  stop_xvfb
done

# The delete confirmation open when the window goes: Escape answers it, no
# row is deleted, and the program ends.
start_on_playlist 3
before=$(db_dump)
grid_click "$MAIN_WID" 1 0
xdotool key ctrl+Delete
wait_window Confirmation 5 >/dev/null
settle
xdotool windowclose "$MAIN_WID"
settle
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended with the delete confirmation open"
answer_box Confirmation Escape
wait_exit 5
assert_eq 0 "$APP_STATUS" "exit status (delete confirmation)"
assert_eq "$before" "$(db_dump)" "the file (delete confirmation)"
echo "ok"
