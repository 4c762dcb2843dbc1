"""Loaded by the Python that runs Orca in the speech test (PYTHONPATH): Orca
writes its debug log through an ordinary buffered file, so what it spoke
could sit in the buffer while the test waits for it. The log named by
ORCA_TEST_LOG is opened line-buffered instead; nothing else changes."""

import builtins
import os

_open = builtins.open
_log = os.environ.get("ORCA_TEST_LOG")


def _line_buffered_log(file, mode="r", buffering=-1, *args, **kwargs):
    if _log and isinstance(file, str) and os.path.abspath(file) == _log and "w" in mode:
        buffering = 1
    return _open(file, mode, buffering, *args, **kwargs)


builtins.open = _line_buffered_log
