"""Walks a running program's accessible tree over AT-SPI the way a screen
reader does, and drives it with xdotool: finds the one table, checks its
columns, headers, its children (the headers first, then the cells), cell
texts and the row/column <-> index mapping, moves the cursor and waits for
the focus or active-descendant event naming the new cell, opens the cell
editor, and checks the row and child counts and row signals after a delete
and Insert. It relies only on what ATK promises (roles, the Table and
Text interfaces, events), so it passes on a stock GtkTreeView as well.

Runs with Debian's own python3 (pyatspi), inside the test's D-Bus session.
Exit status 0 when every check holds; the first failed check is printed."""

import argparse
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

COLUMNS = ["PLID", "ATitel", "APfad", "ARegist", "AOpenv", "Af1", "Af2", "Af3", "Af4", "Af5", "Af6"]


class Failed(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failed(what)


def pump(seconds):
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if not context.iteration(False):
            time.sleep(0.01)


def wait_for(predicate, what, timeout=8.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        result = predicate()
        if result:
            return result
        pump(0.05)
    raise Failed("timed out waiting for " + what)


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def states(obj):
    return {pyatspi.stateToString(s) for s in obj.getState().getStates()}


def find_application(pid):
    def lookup():
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.get_process_id() == pid:
                return app
        return None

    return wait_for(lookup, "the application of process %d on the accessibility bus" % pid, 20)


def walk(obj, found):
    """Depth-first, in reading order; a table's cells are not walked."""
    found.append(obj)
    if obj.getRole() == pyatspi.ROLE_TABLE:
        return
    for child in obj:
        if child is not None:
            walk(child, found)


class Events:
    def __init__(self):
        self.log = []
        for name in ("object:active-descendant-changed", "focus:", "object:state-changed:focused",
                     "object:row-inserted", "object:row-deleted"):
            pyatspi.Registry.registerEventListener(self.log.append, name)

    def clear(self):
        self.log.clear()

    def focus_targets(self):
        """The objects named as focused or active, oldest first."""
        out = []
        for event in self.log:
            if event.type.startswith("object:active-descendant-changed"):
                out.append(event.any_data)
            elif event.type.startswith("focus"):
                out.append(event.source)
            elif event.type.startswith("object:state-changed:focused") and event.detail1 == 1:
                out.append(event.source)
        return [o for o in out if o is not None]

    def of_type(self, prefix):
        return [e for e in self.log if e.type.startswith(prefix)]


def cell_position(table, cell):
    """(row, column) of a cell object of table, or None."""
    try:
        if cell.getRole() != pyatspi.ROLE_TABLE_CELL or cell.parent is None:
            return None
        if cell.parent.getRole() != pyatspi.ROLE_TABLE:
            return None
        index = cell.getIndexInParent()
        t = table.queryTable()
        return (t.getRowAtIndex(index), t.getColumnAtIndex(index))
    except Exception:
        return None


def wait_cell_event(events, table, row, column, name, what):
    def seen():
        for target in events.focus_targets():
            if cell_position(table, target) == (row, column):
                return target
        return None

    cell = wait_for(seen, "%s: an event naming cell (%d, %d)" % (what, row, column))
    check(cell.name == name, "%s: the announced cell is named %r, expected %r" % (what, cell.name, name))
    return cell


def click_cell(table, row, column):
    cell = table.queryTable().getAccessibleAt(row, column)
    x, y, w, h = cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    check(w > 0 and h > 0, "cell (%d, %d) has a place on the screen" % (row, column))
    xdotool("mousemove", "--sync", str(x + w // 2), str(y + h // 2))
    xdotool("click", "1")


def cell_focus_events(events, table):
    """(event, (row, column)) of each event that gives a cell of table the focus
    (a focus event, the focused state set) or makes it the active descendant."""
    out = []
    for event in events.log:
        if event.type.startswith("object:active-descendant-changed"):
            target = event.any_data
        elif event.type.startswith("focus") or (event.type.startswith("object:state-changed:focused") and
                                                event.detail1 == 1):
            target = event.source
        else:
            continue
        position = cell_position(table, target) if target is not None else None
        if position is not None:
            out.append((event.type, position))
    return out


def enter_at_row_end(events, table, row, editor_focused):
    """Enter in the editor open in the last column closes it and moves to the
    first cell of the next row: one step, so the focus goes to that one cell,
    never back to the cell the editor was open in on its way. The cursor is
    on row + 1 when called."""
    t = table.queryTable()
    last = t.nColumns - 1
    xdotool("key", "Up")
    xdotool("key", "End")
    wait_cell_event(events, table, row, last, t.getAccessibleAt(row, last).name, "Up, End")
    events.clear()
    xdotool("key", "Return")
    wait_for(editor_focused, "the cell editor open in (%d, %d)" % (row, last))
    pump(0.5)
    events.clear()
    xdotool("key", "Return")
    wait_cell_event(events, table, row + 1, 0, t.getAccessibleAt(row + 1, 0).name,
                    "Enter in the editor in the last column")
    # Events come in the order they were sent: what came before the new
    # cell's is all here; what the program sends after it (the toolkit may
    # tell the focus again once idle) arrives within the pump.
    pump(1.0)
    told = cell_focus_events(events, table)
    others = [(kind, position) for kind, position in told if position != (row + 1, 0)]
    check(not others, "Enter in the editor in the last column gives the focus only to cell (%d, 0); "
          "also told: %s (all: %s)" % (row + 1, others, told))
    wait_for(lambda: "focused" in states(t.getAccessibleAt(row + 1, 0)), "cell (%d, 0) focused" % (row + 1))
    check("focused" not in states(t.getAccessibleAt(row, last)), "the cell the editor was in is not focused")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pid", type=int, required=True)
    parser.add_argument("--rows", type=int, required=True, help="rows of the test playlist")
    parser.add_argument("--edit-box", help="name of the edit box that comes before the table")
    parser.add_argument("--confirm-delete", action="store_true", help="a delete asks \"Confirmation\"")
    parser.add_argument("--editor-in-cell", action="store_true",
                        help="the cell editor is a child of the current cell, which is announced again "
                        "when the editor closes")
    parser.add_argument("--enter-at-row-end", action="store_true",
                        help="Enter in the cell editor open in the last column closes it and moves to "
                        "the first cell of the next row")
    args = parser.parse_args()
    rows = args.rows

    app = find_application(args.pid)
    events = Events()

    # The tree, in reading order.
    def table_found():
        found = []
        walk(app, found)
        tables = [o for o in found if o.getRole() == pyatspi.ROLE_TABLE]
        return (found, tables) if tables else None

    found, tables = wait_for(table_found, "a table in the accessible tree")
    check(len(tables) == 1, "one table, found %d" % len(tables))
    table = tables[0]
    check(table.name == "Playlist", "the table is named 'Playlist', not %r" % table.name)
    if args.edit_box:
        boxes = [o for o in found if o.getRole() == pyatspi.ROLE_TEXT and o.name == args.edit_box]
        check(len(boxes) == 1, "one text named %r, found %d" % (args.edit_box, len(boxes)))
        check(found.index(boxes[0]) < found.index(table), "the edit box comes before the table")
        check("editable" in states(boxes[0]), "the edit box is editable")

    t = table.queryTable()
    check(t.nColumns == len(COLUMNS), "%d columns, found %d" % (len(COLUMNS), t.nColumns))
    headers = [t.getColumnHeader(c).name for c in range(t.nColumns)]
    check(headers == COLUMNS, "column headers %s" % headers)
    check(t.nRows == rows, "%d rows, found %d" % (rows, t.nRows))

    # The children, as a stock tree view has them: the column headers first
    # (row -1, their column), then every cell once, where the table's index
    # mapping puts it.
    columns = t.nColumns
    check(table.childCount == (rows + 1) * columns,
          "%d children (the headers and the cells), found %d" % ((rows + 1) * columns, table.childCount))
    for c in range(columns):
        header = table.getChildAtIndex(c)
        check(header is not None, "child %d is a header" % c)
        check(header.getRole() == pyatspi.ROLE_TABLE_COLUMN_HEADER,
              "child %d has role column header, not %s" % (c, header.getRoleName()))
        check(header.name == COLUMNS[c], "child %d is the header %r, not %r" % (c, COLUMNS[c], header.name))
        check(header == t.getColumnHeader(c), "child %d is the table's column header %d" % (c, c))
        check(header.parent == table, "header %d has the table as its parent" % c)
        check(header.getIndexInParent() == c, "header %d is child %d, not %d" % (c, c, header.getIndexInParent()))
        check(t.getRowAtIndex(c) == -1, "child %d (a header) is in row -1, not %d" % (c, t.getRowAtIndex(c)))
        check(t.getColumnAtIndex(c) == c, "child %d (a header) is in column %d" % (c, t.getColumnAtIndex(c)))
        _, _, w, h = header.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        check(w > 0 and h > 0, "header %d has a place on the screen" % c)
    for index in range(columns, table.childCount):
        r, c = t.getRowAtIndex(index), t.getColumnAtIndex(index)
        check((r, c) == ((index - columns) // columns, index % columns),
              "child %d is cell (%d, %d), found (%d, %d)" % (index, (index - columns) // columns,
                                                            index % columns, r, c))
        check(t.getIndexAt(r, c) == index, "cell (%d, %d) is child %d, not %d" % (r, c, index, t.getIndexAt(r, c)))
        child = table.getChildAtIndex(index)
        check(child is not None and child.getRole() == pyatspi.ROLE_TABLE_CELL, "child %d is a cell" % index)
        check(child.getIndexInParent() == index, "child %d says it is child %d" % (index, child.getIndexInParent()))
        check(child.name == t.getAccessibleAt(r, c).name, "child %d reads as cell (%d, %d)" % (index, r, c))

    # Cells: their texts and the index mapping.
    for r in range(rows):
        for c in range(t.nColumns):
            cell = t.getAccessibleAt(r, c)
            check(cell is not None, "a cell at (%d, %d)" % (r, c))
            check(cell.getRole() == pyatspi.ROLE_TABLE_CELL, "cell (%d, %d) has role table cell" % (r, c))
            expected = str(r + 1) if c == 0 else ("(MEMO)" if c <= 2 else "(memo)")
            check(cell.name == expected, "cell (%d, %d) is named %r, not %r" % (r, c, expected, cell.name))
            text = cell.queryText()
            check(text.getText(0, -1) == expected, "cell (%d, %d) text %r" % (r, c, text.getText(0, -1)))
            index = t.getIndexAt(r, c)
            check(t.getRowAtIndex(index) == r and t.getColumnAtIndex(index) == c,
                  "index %d maps back to (%d, %d)" % (index, r, c))
            check(cell.getIndexInParent() == index, "cell (%d, %d) is child %d" % (r, c, index))
            check(table.getChildAtIndex(index).name == expected, "child %d is cell (%d, %d)" % (index, r, c))
            st = states(cell)
            # The first columns are in view; the grid scrolls to the others.
            wanted = {"focusable", "selectable", "showing"} if c < 3 else {"focusable", "selectable"}
            check(wanted <= st, "cell (%d, %d) states %s" % (r, c, sorted(st)))

    # The cursor: click into the grid, then keys; every move names the new cell.
    click_cell(table, 0, 1)
    pump(0.5)
    events.clear()
    xdotool("key", "Left")
    wait_cell_event(events, table, 0, 0, "1", "Left")
    events.clear()
    xdotool("key", "Down")
    cell = wait_cell_event(events, table, 1, 0, "2", "Down")
    events.clear()
    xdotool("key", "Right")
    cell = wait_cell_event(events, table, 1, 1, "(MEMO)", "Right")
    wait_for(lambda: {"focused", "selected"} <= states(cell), "the current cell focused and selected")
    check("focused" not in states(t.getAccessibleAt(1, 0)), "the cell left behind is no longer focused")

    # The cell editor: the focused editable text, inside the table.
    events.clear()
    xdotool("key", "Return")

    def editor_focused():
        for target in events.focus_targets():
            if target.getRole() == pyatspi.ROLE_TEXT and {"editable", "focused"} <= states(target):
                return target
        return None

    editor = wait_for(editor_focused, "the cell editor focused")
    ancestors = []
    node = editor.parent
    while node is not None and len(ancestors) < 20:
        ancestors.append(node)
        node = node.parent
    check(any(a.getRole() == pyatspi.ROLE_TABLE and a.name == "Playlist" for a in ancestors),
          "the cell editor lies inside the table")
    if args.editor_in_cell:
        check(cell_position(table, editor.parent) == (1, 1), "the cell editor is inside the current cell")
        check(editor.parent.childCount == 1, "the current cell holds the editor")
    check(editor.queryText().getText(0, -1) == "(MEMO)", "the editor holds the cell's text")
    # Closing it gives the focus back to the cell (a stock tree view says
    # nothing then).
    events.clear()
    xdotool("key", "Escape")
    if args.editor_in_cell:
        wait_cell_event(events, table, 1, 1, "(MEMO)", "Escape in the editor")
    else:
        pump(0.5)

    if args.enter_at_row_end:
        enter_at_row_end(events, table, row=0, editor_focused=editor_focused)

    def delete_row():
        xdotool("key", "ctrl+Delete")
        if args.confirm_delete:
            subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Confirmation$"],
                           check=True, timeout=10, stdout=subprocess.DEVNULL)
            pump(0.5)
            xdotool("key", "Return")

    # A delete: one row less, signalled; the rows below move up.
    events.clear()
    delete_row()
    wait_for(lambda: t.nRows == rows - 1, "%d rows after a delete (have %d)" % (rows - 1, t.nRows))
    wait_for(lambda: events.of_type("object:row-deleted"), "the row-deleted signal")
    wait_for(lambda: table.childCount == rows * columns,
             "%d children after a delete (have %d)" % (rows * columns, table.childCount))
    remaining = [t.getAccessibleAt(r, 0).name for r in range(t.nRows)]
    expected = [str(r + 1) for r in range(rows) if r != 1]
    check(remaining == expected, "PLIDs after the delete %s, expected %s" % (remaining, expected))

    # Insert: one more row before the current one, signalled.
    events.clear()
    xdotool("key", "Insert")
    wait_for(lambda: t.nRows == rows, "%d rows after Insert (have %d)" % (rows, t.nRows))
    wait_for(lambda: events.of_type("object:row-inserted"), "the row-inserted signal")
    wait_for(lambda: table.childCount == (rows + 1) * columns,
             "%d children after Insert (have %d)" % ((rows + 1) * columns, table.childCount))
    check(t.getAccessibleAt(1, 0).name == "", "the new row shows an empty PLID")
    check(t.getAccessibleAt(2, 0).name == expected[1], "the rows below moved down")
    print("ok")


if __name__ == "__main__":
    try:
        main()
    except Failed as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        sys.exit(1)
