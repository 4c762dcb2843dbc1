# A playlist whose table and column names another program wrote in lower
# case, opened in a Turkish locale, where the C library's lower case of 'I'
# is not 'i': the window opens (no "Field not found"), and a title typed into
# the edit box lands on the first row when the user clicks another row.
. "$E2E_LIB"

e2e_display wm
make_db "CREATE TABLE plist (plid INTEGER PRIMARY KEY, atitel TEXT, apfad TEXT, aregist TEXT, aopenv TEXT,
  af1 TEXT, af2 TEXT, af3 TEXT, af4 TEXT, af5 TEXT, af6 TEXT);
  INSERT INTO plist (plid, atitel, apfad) VALUES (1, 'one', '/m/1'), (2, 'two', '/m/2'), (3, 'three', '/m/3');"
locale -a 2>/dev/null | grep -ix 'tr_TR.utf8' >/dev/null || fail "no tr_TR.UTF-8 locale (Debian package locales-all)"
export LC_ALL=tr_TR.UTF-8
start_app
MAIN_WID=$(wait_window Form1)
settle 1
assert_running

xdotool type --delay 30 "typed"
settle
grid_click "$MAIN_WID" 2 1
assert_running
rows=$(sqlite3 -batch -noheader -separator '|' "$E2E_DB" "SELECT plid, atitel, apfad FROM plist ORDER BY plid")
expected="1|typed|/m/1
2|two|/m/2
3|three|/m/3"
assert_eq "$expected" "$rows" "the rows of the file"
echo "ok"
