"""Helpers of the line end-to-end tests: a caller at the far end of a
socket or pseudo-terminal, and programs started headless (in a session of
their own, so they never take the test's terminal) with COM1's line set."""

import os
import select
import subprocess
import time

from tollmark_e2e import DEFAULT_TIMEOUT, build_path, crash_report, exit_code_of, stop_process


def read_until(fd, expected, timeout=DEFAULT_TIMEOUT):
    """Reads bytes from `fd` until `expected` has come (returns all read)
    or the end of file; fails when the deadline passes first."""
    got = b""
    deadline = time.monotonic() + timeout
    while expected not in got:
        left = deadline - time.monotonic()
        if left <= 0:
            raise AssertionError("timed out waiting for %r; got %r" % (expected, got))
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 4096)
        except OSError:  # EIO: the other side of a pseudo-terminal is gone
            chunk = b""
        if not chunk:
            raise AssertionError("end of line while waiting for %r; got %r" % (expected, got))
        got += chunk
    return got


def read_to_end(fd, timeout=DEFAULT_TIMEOUT):
    """Reads until the end of file (or EIO); fails when the deadline passes."""
    got = b""
    deadline = time.monotonic() + timeout
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            raise AssertionError("no end of file; got %r" % got)
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            return got
        if not chunk:
            return got
        got += chunk


class Headless:
    """A program of the build started without a terminal, COM1 set to
    `line`; its standard error is read as lines of events."""

    def __init__(self, testcase, program, line, args=(), pass_fds=(), stdin=None, stdout=None,
                 cwd=None, extra_env=None):
        env = dict(os.environ)
        env["TMARK_COM1"] = line
        env.update(extra_env or {})
        self.process = subprocess.Popen(
            [build_path(program)] + list(args), env=env, pass_fds=pass_fds, stdin=stdin,
            stdout=stdout, stderr=subprocess.PIPE, start_new_session=True, cwd=cwd)
        self.errors = b""
        testcase.addCleanup(self.kill)

    def wait_for_event(self, text, timeout=DEFAULT_TIMEOUT):
        """Waits until standard error holds the line `text`."""
        wanted = text.encode()
        deadline = time.monotonic() + timeout
        fd = self.process.stderr.fileno()
        while wanted + b"\n" not in self.errors:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("timed out waiting for %r; stderr %r" % (text, self.errors))
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                chunk = os.read(fd, 4096)
                if not chunk:
                    raise AssertionError("ended before %r; stderr %r" % (text, self.errors))
                self.errors += chunk

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        code = exit_code_of(self.process, timeout)
        self.errors += self.process.stderr.read()
        report = crash_report(self.errors)
        if report is not None:
            raise AssertionError("a sanitizer or crash report:\n%s" % report)
        return code

    def kill(self):
        stop_process(self.process)
        self.process.stderr.close()
