# A playlist made by another program keeps its keys as it likes: here the
# first row's PLID is the REAL 2.9 (the grid shows 2) and the second row's is
# the INTEGER 2. A title typed on the first row lands on that row, found by
# the REAL, and nothing else changes. The program runs under a locale whose
# decimal mark is a comma when one is installed.
. "$E2E_LIB"

e2e_display wm
make_db "CREATE TABLE PLIst (PLID INT PRIMARY KEY, ATitel TEXT, APfad TEXT, ARegist TEXT, AOpenv TEXT,
  Af1 TEXT, Af2 TEXT, Af3 TEXT, Af4 TEXT, Af5 TEXT, Af6 TEXT);
  INSERT INTO PLIst (PLID, ATitel) VALUES (2.9, 'float row'), (2, 'two'), (3, 'three');"
if locale -a 2>/dev/null | grep -ix 'de_DE.utf8' >/dev/null; then export LC_ALL=de_DE.UTF-8; fi
start_app
MAIN_WID=$(wait_window Form1)
settle 1

# The edit box has the focus on the first row; the click on the third row
# posts the title.
xdotool type --delay 30 "typed"
settle
grid_click "$MAIN_WID" 2 1
assert_running
rows=$(sqlite3 -batch -noheader -separator '|' "$E2E_DB" \
  "SELECT typeof(PLID), PLID, ATitel, typeof(ATitel) FROM PLIst ORDER BY rowid")
expected="real|2.9|typed|text
integer|2|two|text
integer|3|three|text"
assert_eq "$expected" "$rows" "the rows of the file"

# The grid shows the first row's PLID as 2: copy the cell.
grid_click "$MAIN_WID" 0 0
xdotool key ctrl+c
settle
assert_eq "2" "$(xclip -o -selection clipboard)" "the first row's PLID as shown"
echo "ok"
