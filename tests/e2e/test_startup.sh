# Start-up and shutdown of the real program: no display, a normal start at
# the stored place and size, closing, and the start-up error box.
. "$E2E_LIB"

# No display: GTK's warning, status 1, nothing on standard output.
set +e
env -u DISPLAY "$PLAYLISTEDIT_BIN" >"$E2E_TMP/out" 2>"$E2E_TMP/err"
status=$?
set -e
assert_eq 1 "$status" "exit status without a display"
assert_eq "" "$(cat "$E2E_TMP/out")" "standard output without a display"
[ -s "$E2E_TMP/err" ] || fail "no warning on standard error without a display"

# A normal start without a window manager: the window at its stored place
# and with its stored client size.
e2e_display
make_playlist 3
start_app
wid=$(wait_window Form1)
settle 1
assert_eq "518 124 800 457" "$(window_geometry "$wid")" "window place and size"
kill -9 "$APP_PID"; APP_PID=
stop_xvfb

# With a window manager, closing the window ends the program with status 0.
e2e_display wm
start_app
wid=$(wait_window Form1)
settle 1
read -r _ _ w h <<<"$(window_geometry "$wid")"
assert_eq "800 457" "$w $h" "client size under a window manager"
wmctrl -c Form1
wait_exit
assert_eq 0 "$APP_STATUS" "exit status after closing"

# A start-up error (the database folder does not exist): the error box
# titled with the program's name; OK ends with 217, Abort with 0, Escape
# counts as OK. The message goes to the debug log named on the command line.
rm -rf "$(dirname "$E2E_DB")"
for answer in Return Abort Escape; do
  log="$E2E_TMP/debug-$answer.log"
  start_app --debug-log="$E2E_TMP/ignored.log" --debug-log="$log"
  wait_window playlistedit >/dev/null
  settle 0.5
  xdotool search --onlyvisible --name '^Form1$' >/dev/null 2>&1 && fail "main window shown after a start-up error"
  case $answer in
    Return) xdotool key Return; expected=217 ;;
    Escape) xdotool key Escape; expected=217 ;;
    Abort) xdotool key Tab space; expected=0 ;;
  esac
  wait_exit
  assert_eq "$expected" "$APP_STATUS" "exit status after answering $answer"
  grep -q "SQL Error: unable to open database file" "$log" || fail "message missing from the debug log ($answer)"
  [ ! -e "$E2E_TMP/ignored.log" ] || fail "an earlier --debug-log= argument was used"
  [ ! -s "$APP_OUT" ] || fail "diagnostics written to standard output although a log file was named"
done
echo "ok"
