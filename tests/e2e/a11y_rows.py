"""Prints the row count of the one accessible table of a running program, as
a screen reader reads it over AT-SPI.

Usage: a11y_rows.py --pid PID"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pyatspi  # noqa: E402

from a11y_walk import Failed, find_application, walk, wait_for  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pid", type=int, required=True)
    args = parser.parse_args()
    app = find_application(args.pid)

    def table_found():
        found = []
        walk(app, found)
        tables = [o for o in found if o.getRole() == pyatspi.ROLE_TABLE]
        return tables[0] if tables else None

    table = wait_for(table_found, "a table in the accessible tree")
    print(table.queryTable().nRows)


if __name__ == "__main__":
    try:
        main()
    except Failed as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        sys.exit(1)
