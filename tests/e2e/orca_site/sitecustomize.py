"""Loaded by the Python that runs Orca in the speech test (PYTHONPATH).

- Orca writes its debug log through an ordinary buffered file, so what it
  spoke could sit in the buffer while the test waits for it. The log named
  by ORCA_TEST_LOG is opened line-buffered instead.
- Orca refuses to start while any other Orca of the same user runs anywhere
  on the machine (it looks with pgrep), though the test's Orca has a D-Bus
  session, an accessibility bus and a display of its own: a user's screen
  reader or another test run would make the test fail. Its look for other
  Orcas finds none.

Nothing else changes."""

import builtins
import os
import subprocess

_open = builtins.open
_log = os.environ.get("ORCA_TEST_LOG")


def _line_buffered_log(file, mode="r", buffering=-1, *args, **kwargs):
    if _log and isinstance(file, str) and os.path.abspath(file) == _log and "w" in mode:
        buffering = 1
    return _open(file, mode, buffering, *args, **kwargs)


class _Popen(subprocess.Popen):
    def __init__(self, args, *rest, **kwargs):
        # "pgrep -u UID -x orca", run through the shell.
        if isinstance(args, str) and args.startswith("pgrep -u ") and args.endswith(" -x orca"):
            args = "true"
        super().__init__(args, *rest, **kwargs)


if _log:
    builtins.open = _line_buffered_log
    subprocess.Popen = _Popen
