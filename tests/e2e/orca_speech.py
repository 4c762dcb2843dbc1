"""Presses keys in a running program while the Orca screen reader runs, and
compares what Orca speaks (read from its debug log) with what is expected,
step by step. Each step waits for Orca to have received the keys, for the
expected speech to appear and then for Orca to fall quiet, so a slow machine
only makes the test slower.

Usage: orca_speech.py LOG CASES-NAME; the cases are the tables below.
"orca_speech.py LOG ready TEXT OFFSET" waits for Orca to say TEXT.
Exit status 0 when every step spoke what it should; every difference is
printed."""

import re
import subprocess
import sys
import time

# A row as read when the cursor enters it: the cells in view, in order.
ROW_1 = ["1.", "(MEMO)", "(MEMO)", "(memo)", "(memo)", "(memo)"]
ROW_2 = ["2.", "(MEMO)", "(MEMO)", "(memo)", "(memo)", "(memo)"]
ROW_3 = ["3.", "(MEMO)", "(MEMO)", "(memo)", "(memo)", "(memo)"]
NEW_ROW = ["(memo)"] * 5  # the PLID of a new row is empty
RIGHT_PART = ["(memo)"] * 6  # a row scrolled to its last columns
STOCK_MEMOS = ["(MEMO)", "(MEMO)"] + ["(memo)"] * 8

# The program on three rows (PLID 1..3), its edit box focused at the start:
# keys -> what Orca speaks. Each row of the table is one case of the issue.
PROGRAM = [
    # Into the grid: the table once, then the first row.
    ("Tab", ["Playlist.", "table with 3 rows 11 columns"] + ROW_1),
    ("End", ["Af6 column header (memo)"]),
    # Tab at a row's end: one announcement, the first cell of the next row.
    ("Tab", ROW_2),
    # Shift+Tab at a row's start: the last cell of the row before, once.
    ("shift+Tab", RIGHT_PART),
    # The cell editor opens in the cell; Enter closes it and moves on: the
    # next cell only, never the table again. Escape closes it where it is.
    ("Return", ["(memo)"]),
    ("Return", ROW_2),
    ("Return", ["2"]),
    ("Escape", ["2."]),
    # A new row at the end is said to be new; Escape drops it and the
    # cursor's row is read.
    ("ctrl+End", ROW_3),
    ("Down", NEW_ROW + ["new row."]),
    ("Escape", ROW_3),
    # A change: the row is said to be edited (the editor has the focus);
    # Escape in the editor keeps the change and the cell says so, Escape
    # again drops it and says that.
    ("Right", ["ATitel column header (MEMO)"]),
    # (Orca 43 stays silent here: the editor's caret move reaches it before
    # the focus, and it takes the focus as already presented.)
    ("F2", []),
    ("BackSpace", ["row being edited", ")"]),
    ("Escape", ["(MEMO)", "row being edited."]),
    ("Escape", ["change cancelled"]),
]

# The program on an empty table: Down makes a new row, Up removes it; the
# focus goes to the table, never stays on the row that went.
EMPTY = [
    ("Tab", ["Playlist.", "table with 0 rows 11 columns."]),
    ("Down", NEW_ROW + ["new row."]),
    ("Up", ["Playlist.", "table with 0 rows 11 columns."]),
]

# A write that fails (PLID 2 changed to the PLID 1 that exists): after the
# error box the row is said to still be edited.
FAILED_WRITE = [
    ("Tab", ["Playlist.", "table with 3 rows 11 columns"] + ROW_1),
    ("Down", ROW_2),
    # A digit opens the editor and edits the row; Enter moves on in the row,
    # which still says it is being edited.
    ("1", ["row being edited"]),
    ("Return", ["ATitel column header (MEMO)", "row being edited."]),
    # Down: the write fails (PLID 1 exists) and the error box is read; after
    # OK the row is read with the typed PLID, still being edited.
    ("Down", ["alert Error.", "OK push button."]),
    ("Return", ["1.", "(MEMO)", "(MEMO)", "(memo)", "(memo)", "(memo)", "row being edited."]),
]

# The stock tree view of the same rows, for comparison: the same kinds of
# steps where it has them.
STOCK = [
    ("Down", ["2."] + STOCK_MEMOS),
    ("Up", ["1."] + STOCK_MEMOS),
]

CASES = {"program": PROGRAM, "empty": EMPTY, "failed-write": FAILED_WRITE, "stock": STOCK}

# "SPEECH OUTPUT: 'text'" and then the voice: "{...}", "[{...}]" or
# " voice=name{...}"; the echo of a key is its name and a space.
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)'(?: voice=\w+)?\s?[\[{]")


def read(log):
    with open(log, encoding="utf-8", errors="replace") as f:
        return f.read()


def spoken(text):
    """The utterances of a part of the log, without the echo of keys (which
    Orca speaks with a trailing space)."""
    result = []
    for line in text.splitlines():
        m = SPEECH.search(line)
        if m and not m.group(1).endswith(" "):
            result.append(m.group(1))
    return result


def wait(predicate, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.05)
    return False


def quiet(log, seconds, timeout=30.0):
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
    """Waits until Orca has said text (after offset bytes of its log), then
    until it falls quiet."""
    if not wait(lambda: text in spoken(read(log)[offset:]), 60):
        print("FAIL: Orca never said %r; it said: %s" % (text, " | ".join(spoken(read(log)[offset:]))))
        return 1
    quiet(log, 1.5)
    return 0


def main():
    log, name = sys.argv[1], sys.argv[2]
    if name == "ready":
        return ready(log, sys.argv[3], int(sys.argv[4]))
    failures = 0
    for keys, expected in CASES[name]:
        start = len(read(log))
        before = releases(log)
        presses = sum(len(k.split("+")) for k in keys.split())
        subprocess.run(["xdotool", "key", "--delay", "60", *keys.split()], check=True)
        if not wait(lambda: releases(log) >= before + presses, 20):
            print("FAIL [%s]: Orca never got the keys" % keys)
            failures += 1
            continue
        # The expected speech, in order, then nothing more for a while.
        wait(lambda: spoken(read(log)[start:])[: len(expected)] == expected, 20)
        quiet(log, 1.5)
        heard = spoken(read(log)[start:])
        if heard == expected:
            print("ok   [%s]: %s" % (keys, " | ".join(heard)))
        else:
            failures += 1
            print("FAIL [%s]:\n  expected: %s\n  heard:    %s" % (keys, " | ".join(expected), " | ".join(heard)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
