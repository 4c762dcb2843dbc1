"""Presses keys in a running program while the Orca screen reader runs, and
compares what Orca speaks (read from its debug log) with what is expected,
step by step. Each step waits for Orca to have received the keys, for the
expected speech to appear and then for Orca to fall quiet, so a slow machine
only makes the test slower; every wait is bounded, and no step starts after
the deadline (ORCA_TEST_DEADLINE, seconds since the epoch).

  orca_speech.py LOG RESULTS RUN [CELLS]
      presses the steps of RUN (program, empty, failed-write, writes,
      title-taken, stock) from the table below, in the table's order;
      "click ROW COLUMN" is a left click ("double-click ROW COLUMN" a
      double click) on a cell (counted from 0 as shown), whose screen point is a
      "cell ROW COLUMN X Y" line of the file CELLS. What was heard is added
      to the file RESULTS.
  orca_speech.py LOG ready TEXT OFFSET
      waits for Orca to say TEXT after byte OFFSET of its log; with TEXT
      "focus:[role | name]", for Orca to take that object as the focus.
  orca_speech.py report RESULTS
      prints the table: each case, the program's and the stock tree view's
      steps, what was expected and what was heard.

Exit status 0 when every step spoke what it should; every difference is
printed."""

import json
import os
import re
import subprocess
import sys
import time



def row(plid):
    """A row as read when the cursor enters it: the cells in view, in order."""
    return ["%s." % plid, "(MEMO)", "(MEMO)", "(memo)", "(memo)", "(memo)"]


ROW_1, ROW_2, ROW_3 = row(1), row(2), row(3)
NEW_ROW = ["(memo)"] * 5  # the PLID of a new row is empty
RIGHT_PART = ["(memo)"] * 6  # a row scrolled to its last columns
# The stock tree view shows all eleven columns.
STOCK_MEMOS = ["(MEMO)", "(MEMO)"] + ["(memo)"] * 8

# The runs: the program on three rows (PLID 1..3) with its edit box focused;
# the program on an empty table; the program on three rows for a failed
# write; the program on six rows (PLID 1..6) whose rows are written; a stock
# GtkTreeView of three rows, its cursor on the first cell, and before it an
# entry holding "Beta"; the program on three rows titled Alpha, Beta and
# Gamma whose titles are UNIQUE (a title typed twice is refused). A run presses the
# steps of every case in the table's order, so one case starts where the
# case before it ended.
RUNS = ("program", "empty", "failed-write", "writes", "title-taken", "stock")


class Case:
    def __init__(self, name, program, stock):
        self.name = name
        self.program = program  # run -> [(keys, speech expected)]
        self.stock = stock  # [(keys, speech expected)], or why it has no such step

    def steps(self, run):
        if run == "stock":
            return self.stock if isinstance(self.stock, list) else []
        return self.program.get(run, [])


# Each case of the issue, as heard in the program and in the stock tree view.
TABLE = [
    Case(
        "Into the grid: the table once, then the current row",
        {
            "program": [("Tab", ["Playlist.", "table with 3 rows 11 columns"] + ROW_1)],
            "empty": [("Tab", ["Playlist.", "table with 0 rows 11 columns."])],
            "failed-write": [("Tab", ["Playlist.", "table with 3 rows 11 columns"] + ROW_1)],
        },
        "no step: the tree view is the window's only control and has the focus from the start "
        "(its first row is read when the window opens)",
    ),
    Case(
        "A move that changes row and column at once is told once, for the cell it ends on",
        {
            "program": [
                ("End", ["Af6 column header (memo)"]),
                # Tab at a row's end: the first cell of the next row.
                ("Tab", ROW_2),
                # Shift+Tab at a row's start: the last cell of the row before,
                # its row read by the cells in view; the cell's description
                # says the column and the row's PLID, which are not among them.
                ("shift+Tab", RIGHT_PART + ["Af6, PLID 1."]),
            ]
        },
        # Tab leaves a GtkTreeView; a click is its move to another row and column.
        [("click 1 1", ["2."] + STOCK_MEMOS)],
    ),
    Case(
        "Closing the cell editor tells the current cell, never the table",
        {
            "program": [
                # Enter opens the editor in the cell, heard as an editor with
                # its text, then the text again (see the case of the editor
                # opened by Enter or F2 below); Enter closes it and moves on;
                # Escape closes it where it is.
                ("Return", ["text.", "(memo)", "(memo)"]),
                ("Return", ROW_2),
                ("Return", ["text.", "2.", "2"]),
                ("Escape", ["2."]),
            ]
        },
        # Enter opens the editor, Escape closes it: the whole row is read again.
        [("Return", ["text.", "(MEMO) selected."]), ("Escape", ["2."] + STOCK_MEMOS)],
    ),
    Case(
        "The current row is the table's selection: a moved-to row is never said to be not selected",
        {"program": [("ctrl+End", ROW_3)]},
        # Ctrl+End moves a GtkTreeView's cursor without selecting the row.
        [("ctrl+End", ["3."] + STOCK_MEMOS + ["not selected."])],
    ),
    Case(
        "The row's state: a new row, a row being edited, a change cancelled, a failed write kept",
        {
            "program": [
                ("Down", NEW_ROW + ["new row."]),
                ("Escape", ROW_3),
                ("Right", ["ATitel column header (MEMO)"]),
                # F2 opens the editor: heard as an editor with its text.
                ("F2", ["text.", "(MEMO)"]),
                ("BackSpace", ["row being edited", ")"]),
                # Escape in the editor keeps the change and the cell says so;
                # Escape again drops it and says that.
                ("Escape", ["(MEMO)", "row being edited."]),
                ("Escape", ["change cancelled"]),
            ],
            # PLID 2 changed to the PLID 1 that exists: after the error box
            # the row is still said to be edited, with the typed PLID.
            "failed-write": [
                ("Down", ROW_2),
                # A typed character opens the editor with it, and edits the row.
                ("1", ["text.", "1.", "row being edited."]),
                ("Return", ["ATitel column header (MEMO)", "row being edited."]),
                (
                    "Down",
                    [
                        "alert Error.",
                        "SQL Error: constraint failed. Press OK to ignore and risk data corruption. "
                        "Press Abort to kill the program.",
                        "OK push button.",
                    ],
                ),
                ("Return", ["1.", "(MEMO)", "(MEMO)", "(memo)", "(memo)", "(memo)", "row being edited."]),
            ],
        },
        "no step: a GtkTreeView has no row state (no new row, no row being edited, no pending change to cancel, "
        "no write)",
    ),
    Case(
        "Column headers: a move to another column names the column",
        {"program": [("Left", ["PLID column header 3."])]},
        # A GtkTreeView reads the cell alone.
        [("Right", ["(MEMO)"])],
    ),
    Case(
        "A removed row never keeps the focus: the cell the cursor lands on is told",
        # Down makes a new row on an empty table, Up removes it: the focus
        # goes to the table.
        {"empty": [("Down", NEW_ROW + ["new row."]), ("Up", ["Playlist.", "table with 0 rows 11 columns."])]},
        # Ctrl+Delete removes the cursor's row (the last): the row before it is read.
        [("ctrl+Delete", ["2."] + STOCK_MEMOS)],
    ),
    Case(
        "A click on another row's cell is told once, for that cell",
        # (The row is read from its first cell; the cell's description names
        # the column clicked.)
        {"program": [("click 0 2", ROW_1 + ["APfad."])]},
        [("click 0 2", ["1."] + STOCK_MEMOS)],
    ),
]

# The cases of rows written and editors opened, on six rows. Each written
# row is read back from the file at the end of the run
# (orca_speech_check.sh).
TABLE += [
    Case(
        "The editor opened by Enter or F2 is heard as an editor, with its text",
        {
            "writes": [
                ("Tab", ["Playlist.", "table with 6 rows 11 columns"] + row(1)),
                # (The program's editor opens with the caret at the end, the
                # stock one with its text selected.)
                # The editor is given the cell's text once it has the focus,
                # and its accessible tells the insertion from an idle, after
                # the focus (the stock view makes a new entry for each edit,
                # its text set before it is shown). Orca takes text
                # inserted into the focused field just after Return for text
                # filled in for the user and says it: the text again. The
                # same insertion after F2 or a typed character is not said.
                ("Return", ["text.", "1.", "1"]),
                ("Escape", ["1."]),
                # (The editor still holds this cell's text: nothing is inserted.)
                ("F2", ["text.", "1."]),
                ("Escape", ["1."]),
            ]
        },
        # (The stock view's cursor is in the third column, after the click before.)
        # (F2 opens no editor in a GtkTreeView.)
        [("Return", ["text.", "(MEMO) selected."]), ("Escape", ["1."] + STOCK_MEMOS), ("F2", [])],
    ),
    Case(
        "A row written by a move is told as the move, never as a change cancelled; the new row is read once",
        {
            "writes": [
                ("Down", row(2)),
                # A typed character opens the editor with it: the row is being edited.
                ("9", ["text.", "9.", "row being edited."]),
                ("Up", row(1)),  # PLID 2 written as 9
                ("8", ["text.", "8.", "row being edited."]),
                ("Down", row(9)),  # PLID 1 written as 8
                ("7", ["text.", "7.", "row being edited."]),
                ("Next", row(5)),  # PLID 9 written as 7 by Page Down (a page: three rows on)
                ("ctrl+Home", row(8)),
                ("Right", ["ATitel column header (MEMO)"]),
                ("F2", ["text.", "(MEMO)"]),
                ("BackSpace", ["row being edited", ")"]),
                ("Down", row(7)),  # a text column written by Down
                ("F2", ["text.", "(MEMO)"]),
                ("BackSpace", ["row being edited", ")"]),
                ("Up", row(8)),  # ... and by Up
                ("F2", ["text.", "(MEMO)"]),
                ("BackSpace", ["row being edited", ")"]),
                ("Return", ["APfad column header (MEMO)", "row being edited."]),
                ("ctrl+End", row(6)),  # written by Ctrl+End
                ("Left", ["ATitel column header (MEMO)"]),
                ("F2", ["text.", "(MEMO)"]),
                ("BackSpace", ["row being edited", ")"]),
                ("wheel-up 2 1", row(5)),  # written by the wheel
                ("ctrl+End", row(6)),
                ("Home", ["PLID column header 6."]),
                # (Orca takes a single Insert as its own modifier key and
                # passes on the second of two quick presses.)
                # The new row comes in place of the cursor's row: only its
                # (empty) PLID and its state are new to hear.
                ("Insert Insert", ["new row."]),
                ("9", ["text.", "9.", "new row."]),
                ("9", []),
                ("Insert Insert", ["new row."]),  # PLID 99 written by Insert
                # Escape drops the second new row: the written one is read.
                ("Escape", ["99."]),
            ]
        },
        # The stock view has the moves (on its two rows left), and no rows to write.
        [("Down", ["2."] + STOCK_MEMOS), ("Up", ["1."] + STOCK_MEMOS), ("Next", ["2."] + STOCK_MEMOS),
         ("ctrl+Home", ["1."] + STOCK_MEMOS + ["not selected."]), ("ctrl+End", ["2."] + STOCK_MEMOS)],
    ),
    Case(
        "The edit box reached after an error box is told with its name",
        {
            "failed-write": [
                ("Escape", ["change cancelled"]),
                ("ctrl+Home", ROW_1),
                ("Home", ["PLID column header 1."]),
                ("shift+Tab", ["ATitel text.", "(MEMO) selected."]),
            ]
        },
        "no step: a GtkTreeView window has no other control and no error box",
    ),
]

# The paths a blind user takes around a refused write and the row's state,
# on three rows whose titles are UNIQUE (Alpha, Beta, Gamma); only PLID and
# ATitel hold values.
TITLE_ROW_1, TITLE_ROW_3 = (["%d." % plid, "(MEMO)", "(memo)", "(memo)", "(memo)", "(memo)"] for plid in (1, 3))
TABLE += [
    Case(
        "The edit box reached after an error box and Escape in the grid is told with its name",
        {
            "title-taken": [
                # (Typing replaces the selected placeholder.)
                ("B e t a", ["row being edited", "Selection deleted."]),
                ("Tab", ["Playlist.", "table with 3 rows 11 columns"] + TITLE_ROW_1 + ["row being edited."]),
                (
                    "Down",
                    [
                        "alert Error.",
                        "SQL Error: constraint failed. Press OK to ignore and risk data corruption. "
                        "Press Abort to kill the program.",
                        "OK push button.",
                    ],
                ),
                ("Return", TITLE_ROW_1 + ["row being edited."]),
                ("Escape", ["change cancelled"]),
                ("shift+Tab", ["ATitel text.", "(MEMO) selected."]),
            ]
        },
        # The stock entry holds "Beta"; Shift+Tab from the tree view reaches it.
        [("shift+Tab", ["text.", "Beta selected."])],
    ),
    Case(
        "A double click on a cell of another row tells the row, then the editor the second press opens",
        {
            "title-taken": [
                ("Tab", ["Playlist.", "table with 3 rows 11 columns"] + TITLE_ROW_1),
                ("Right", ["ATitel column header (MEMO)"]),
                ("double-click 2 1", TITLE_ROW_3 + ["text.", "(MEMO) selected.", "(MEMO)"]),
            ]
        },
        # (A double click opens no editor in a GtkTreeView: it activates the row.)
        # (Orca says the number once more after the stock view's row.)
        [
            ("Tab", ["Playlist.", "table with 2 rows 11 columns", "2."] + STOCK_MEMOS + ["2."]),
            ("double-click 0 1", ["1."] + STOCK_MEMOS + ["1."]),
        ],
    ),
    Case(
        "Escape in the edit box after typing tells that the row is still being edited",
        {
            "title-taken": [
                ("Escape", ["(MEMO)"]),
                ("ctrl+Home", TITLE_ROW_1),
                ("Home", ["PLID column header 1."]),
                ("shift+Tab", ["ATitel text.", "(MEMO) selected."]),
                # The first change puts the row into edit state, and the box says so.
                ("x", ["row being edited", "Selection deleted."]),
                # Escape drops the typed text; the row stays being edited.
                ("Escape", ["(MEMO)", "selected", "row being edited", "(MEMO)"]),
            ]
        },
        "no step: a GtkTreeView has no row state",
    ),
]

# "SPEECH OUTPUT: 'text'" and then the voice: "{...}", "[{...}]" or
# " voice=name{...}"; the echo of a key is its name and a space. A text of
# several lines (an alert's message) goes on in lines indented by 18 spaces.
SPEECH = re.compile(r"SPEECH OUTPUT: '((?:[^\n]|\n {18})*?)'(?: voice=\w+)?\s?[\[{]")


def read(log):
    with open(log, encoding="utf-8", errors="replace") as f:
        return f.read()


def spoken(text):
    """The utterances of a part of the log, without the echo of keys (which
    Orca speaks with a trailing space)."""
    result = []
    for m in SPEECH.finditer(text):
        if not m.group(1).endswith(" "):
            # The lines of a text joined by spaces, as they are heard.
            result.append(re.sub(r"\s*\n\s*", " ", m.group(1)))
    return result


def deadline():
    return float(os.environ.get("ORCA_TEST_DEADLINE", time.time() + 120))


def orca_running():
    """False once the Orca process (ORCA_TEST_PID) has ended."""
    pid = os.environ.get("ORCA_TEST_PID")
    if not pid:
        return True
    try:
        with open("/proc/%s/stat" % pid) as f:
            stat = f.read()
    except OSError:
        return False
    return stat[stat.rindex(")") + 2:].split()[0] != "Z"


class OrcaEnded(Exception):
    pass


def wait(predicate, timeout):
    end = min(time.monotonic() + timeout, time.monotonic() + deadline() - time.time())
    while True:
        if predicate():
            return True
        if not orca_running():
            raise OrcaEnded()
        if time.monotonic() >= end:
            return False
        time.sleep(0.05)


def quiet(log, seconds, timeout=10.0):
    """Waits until Orca has written nothing for `seconds`."""
    end = time.monotonic() + timeout
    size = len(read(log))
    since = time.monotonic()
    while time.monotonic() < end:
        time.sleep(0.05)
        now = len(read(log))
        if now != size:
            size, since = now, time.monotonic()
        elif time.monotonic() - since >= seconds:
            return


def releases(log):
    return read(log).count("PROCESS ATSPI_KEY_RELEASED_EVENT")


def ready(log, text, offset):
    """Waits until Orca has said text (after offset bytes of its log), or
    has taken the object "focus:[role | name]" as its focus, then until it
    falls quiet. (What Orca says when a program starts depends on the order
    its first events come in; where the focus is does not.)"""
    if text.startswith("focus:"):
        focus = "EVENT MANAGER: locusOfFocus: " + text[len("focus:"):] + " "
        if not wait(lambda: focus in read(log)[offset:], 45):
            print("FAIL: Orca never took %s as the focus; it said: %s"
                  % (text[len("focus:"):], " | ".join(spoken(read(log)[offset:]))))
            return 1
    elif not wait(lambda: text in spoken(read(log)[offset:]), 45):
        print("FAIL: Orca never said %r; it said: %s" % (text, " | ".join(spoken(read(log)[offset:]))))
        return 1
    quiet(log, 1.5)
    return 0


def cell_point(cells, row, column):
    with open(cells, encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if words[:3] == ["cell", row, column]:
                return words[3:5]
    raise SystemExit("no point for cell %s %s in %s" % (row, column, cells))


def press(log, keys, cells):
    """Presses the keys (or clicks); false when Orca never got them."""
    if keys.split()[0] in ("click", "double-click", "wheel-up", "wheel-down"):
        x, y = cell_point(cells, *keys.split()[1:])
        # (xdotool's --sync would wait for ever when the pointer is there.)
        subprocess.run(["xdotool", "mousemove", x, y], check=True, timeout=10)
        wait(lambda: subprocess.run(["xdotool", "getmouselocation"], capture_output=True, text=True,
                                    timeout=10).stdout.startswith("x:%s y:%s " % (x, y)), 5)
        if keys.split()[0] == "double-click":
            subprocess.run(["xdotool", "click", "--repeat", "2", "--delay", "80", "1"], check=True, timeout=10)
            return True
        button = {"click": "1", "wheel-up": "4", "wheel-down": "5"}[keys.split()[0]]
        subprocess.run(["xdotool", "click", button], check=True, timeout=10)
        return True
    before = releases(log)
    presses = sum(len(k.split("+")) for k in keys.split())
    subprocess.run(["xdotool", "key", "--delay", "60", *keys.split()], check=True, timeout=10)
    return wait(lambda: releases(log) >= before + presses, 10)


def run(log, results, name, cells):
    failures = 0
    heard_all = []
    stopped = None
    for case in TABLE:
        for keys, expected in case.steps(name):
            if stopped:
                heard_all.append((case.name, keys, expected, None, stopped))
                failures += 1
                continue
            if time.time() >= deadline():
                stopped = "not run: the test's time was up"
                print("FAIL [%s]: %s" % (keys, stopped))
                heard_all.append((case.name, keys, expected, None, stopped))
                failures += 1
                continue
            start = len(read(log))
            try:
                if not press(log, keys, cells):
                    stopped = "not run: Orca never got the keys before"
                    print("FAIL [%s]: Orca never got the keys" % keys)
                    heard_all.append((case.name, keys, expected, None, "Orca never got the keys"))
                    failures += 1
                    continue
                # The expected speech, in order, then nothing more for a while.
                wait(lambda: spoken(read(log)[start:])[: len(expected)] == expected, 10)
            except OrcaEnded:
                stopped = "not run: Orca had ended"
                print("FAIL [%s]: Orca ended" % keys)
                heard_all.append((case.name, keys, expected, None, "Orca ended"))
                failures += 1
                continue
            quiet(log, 1.5)
            heard = spoken(read(log)[start:])
            if heard == expected:
                print("ok   [%s]: %s" % (keys, " | ".join(heard)))
            else:
                failures += 1
                print("FAIL [%s]:\n  expected: %s\n  heard:    %s" % (keys, " | ".join(expected), " | ".join(heard)))
            heard_all.append((case.name, keys, expected, heard, None))
    with open(results, "a", encoding="utf-8") as f:
        for case_name, keys, expected, heard, note in heard_all:
            f.write(json.dumps({"run": name, "case": case_name, "keys": keys, "expected": expected,
                                "heard": heard, "note": note}) + "\n")
    return 1 if failures else 0


def report(results):
    """The comparison table, case by case: each side's steps, what it should
    speak and whether it did."""
    rows = []
    if os.path.exists(results):
        with open(results, encoding="utf-8") as f:
            rows = [json.loads(line) for line in f if line.strip()]

    def line(r):
        mark = "ok  " if r["heard"] == r["expected"] else "FAIL"
        text = "%s %-12s %-12s -> %s" % (mark, r["run"], r["keys"], " | ".join(r["expected"]) or "(silence)")
        if r["heard"] != r["expected"]:
            text += "\n" + " " * 32 + "heard: " + (r["note"] or " | ".join(r["heard"]) or "(silence)")
        return text

    print("What Orca speaks, case by case (program and stock GtkTreeView):")
    for i, case in enumerate(TABLE, 1):
        print("%d. %s" % (i, case.name))
        for r in rows:
            if r["case"] == case.name and r["run"] != "stock":
                print("   " + line(r))
        if isinstance(case.stock, str):
            print("   stock:  " + case.stock)
        for r in rows:
            if r["case"] == case.name and r["run"] == "stock":
                print("   " + line(r))
    return 0


def main():
    try:
        return steps_or_wait()
    except OrcaEnded:
        print("FAIL: Orca ended")
        return 1


def steps_or_wait():
    if sys.argv[1] == "report":
        return report(sys.argv[2])
    log = sys.argv[1]
    if sys.argv[2] == "ready":
        return ready(log, sys.argv[3], int(sys.argv[4]))
    results, name = sys.argv[2], sys.argv[3]
    if name not in RUNS:
        print("unknown run %r" % name)
        return 2
    return run(log, results, name, sys.argv[4] if len(sys.argv) > 4 else None)


if __name__ == "__main__":
    sys.exit(main())
