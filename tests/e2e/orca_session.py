"""Runs the speech test's command so that nothing it starts outlives it.

Usage: orca_session.py SECONDS COMMAND...

The command's processes stay below this one however they detach
(speech-dispatcher makes itself a daemon, D-Bus starts the accessibility bus
and the registry as services): this process is their subreaper, so orphans
come back to it. When the command ends, or after SECONDS, or when this
process is told to stop, every process still below it is ended (TERM, then
KILL) and reaped. The exit status is the command's, 1 when it ran out of
time."""

import ctypes
import os
import signal
import subprocess
import sys
import time

PR_SET_CHILD_SUBREAPER = 36


def descendants():
    """The processes below this one, found through their parents."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        # pid (comm) state ppid ...: the name may hold spaces and brackets.
        fields = stat[stat.rindex(")") + 2:].split()
        parents[int(entry)] = int(fields[1])
    found, todo = set(), [os.getpid()]
    while todo:
        parent = todo.pop()
        for pid, ppid in parents.items():
            if ppid == parent and pid not in found:
                found.add(pid)
                todo.append(pid)
    return found


def reap():
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def end_all():
    for sig, grace in ((signal.SIGTERM, 3.0), (signal.SIGKILL, 3.0)):
        end = time.monotonic() + grace
        while True:
            reap()
            left = descendants()
            if not left or time.monotonic() >= end:
                break
            for pid in left:
                try:
                    os.kill(pid, sig)
                except ProcessLookupError:
                    pass
            time.sleep(0.1)
    reap()
    left = descendants()
    if left:
        print("orca_session: processes still running: %s" % sorted(left), file=sys.stderr)


def main():
    seconds = float(sys.argv[1])
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        print("orca_session: cannot become a subreaper", file=sys.stderr)
        return 1

    def stop(signum, frame):
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    status = 1
    try:
        child = subprocess.Popen(sys.argv[2:])
        try:
            status = child.wait(seconds)
        except subprocess.TimeoutExpired:
            print("FAIL: the speech test did not end within %d s" % seconds, file=sys.stderr, flush=True)
            status = 1
    except KeyboardInterrupt:
        status = 1
    finally:
        end_all()
    return status


if __name__ == "__main__":
    sys.exit(main())
