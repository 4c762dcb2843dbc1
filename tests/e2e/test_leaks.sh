# A full start and shutdown of the real program under a leak checker, with
# some work in between (a title typed and written, a row added, a row
# deleted after the confirmation): no block the program itself allocated
# may be lost. The program runs under valgrind's memcheck; a program built
# with AddressSanitizer runs under its LeakSanitizer instead. Suppressions:
# tests/e2e/valgrind.supp and tests/sanitizer/lsan.supp (memory fontconfig
# keeps by design). Any memory error memcheck finds fails the test as well.
. "$E2E_LIB"

checker=valgrind
if nm -D "$PLAYLISTEDIT_BIN" 2>/dev/null | grep -q '__asan_init'; then checker=lsan; fi
report="$E2E_TMP/leaks.log"

# Waits until a query on the file gives the expected text (the program is
# slow under the checker).
wait_db() {  # query expected what
  local got
  for _ in $(seq 150); do
    got=$(db_query "$1")
    if [ "$got" == "$2" ]; then return 0; fi
    sleep 0.2
  done
  fail "$3: expected [$2], got [$got]"
}

e2e_display wm
make_playlist 5
APP_OUT="$E2E_TMP/stdout"
APP_ERR="$E2E_TMP/stderr"
if [ "$checker" == valgrind ]; then
  command -v valgrind >/dev/null || fail "valgrind is not installed"
  valgrind --quiet --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite \
    --error-exitcode=99 --num-callers=40 --suppressions="$E2E_ROOT/tests/e2e/valgrind.supp" \
    --log-file="$report" "$PLAYLISTEDIT_BIN" >"$APP_OUT" 2>"$APP_ERR" &
else
  ASAN_OPTIONS=detect_leaks=1 \
  LSAN_OPTIONS="exitcode=99:suppressions=$E2E_ROOT/tests/sanitizer/lsan.supp:print_suppressions=0:log_path=$report" \
    "$PLAYLISTEDIT_BIN" >"$APP_OUT" 2>"$APP_ERR" &
fi
APP_PID=$!
MAIN_WID=$(wait_window Form1 120)
settle 3

# A title typed into the edit box, written by a click on another row.
xdotool type --delay 80 "Leak check"
settle 2
grid_click "$MAIN_WID" 2 1
wait_db "SELECT ATitel FROM PLIst WHERE PLID = 1" "Leak check" "the typed title"

# A new row with the key 77, typed into its PLID cell.
grid_click "$MAIN_WID" 0 0
xdotool key --delay 200 ctrl+End Down 7 7 Up
wait_db "SELECT count(*) FROM PLIst WHERE PLID = 77" "1" "the new row"

# The current row deleted after the confirmation. (The grid now shows rows
# 4, 5 and 77, the cursor on 5; a click on another row's title cell opens no
# cell editor.)
grid_click "$MAIN_WID" 0 1
xdotool key ctrl+Delete
wait_window Confirmation 60 >/dev/null
settle 2
xdotool key Return
wait_db "SELECT group_concat(PLID, '|') FROM (SELECT PLID FROM PLIst ORDER BY PLID)" "1|2|3|5|77" "rows after the delete"
assert_running

wmctrl -c Form1
wait_exit 120
if [ "$APP_STATUS" -ne 0 ]; then
  echo "--- $checker report:" >&2
  cat "$report"* >&2 2>/dev/null || true
  if [ "$APP_STATUS" -eq 99 ]; then fail "the program lost memory of its own, or a memory error was found"; fi
  fail "exit status after closing: $APP_STATUS"
fi
echo "ok ($checker)"
