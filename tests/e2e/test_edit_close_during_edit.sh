# Closing the window while a title is being typed, or while the row is in
# edit state with the title written into it, writes nothing and ends with 0.
. "$E2E_LIB"

for how in typing written; do
  start_on_playlist 3
  before=$(db_dump)
  xdotool type --delay 30 "Unsaved title"
  if [ "$how" == written ]; then xdotool key Tab; fi  # the title goes into the field
  settle
  wmctrl -c Form1
  wait_exit
  assert_eq 0 "$APP_STATUS" "exit status ($how)"
  assert_eq "$before" "$(db_dump)" "the file ($how)"
  if [ -n "$WM_PID" ]; then kill "$WM_PID" 2>/dev/null || true; WM_PID=; fi
  stop_xvfb
done
echo "ok"
