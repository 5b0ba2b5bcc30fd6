"""Helpers of the end-to-end tests of the Linux BBS setups: the drop files
as each BBS writes them (tests/fixtures/bbs/), a door directory from the
setup's example, and the door started the way each BBS starts it, the
caller at our end of its line: a pseudo-terminal on standard input and
output that is the door's controlling terminal (WWIV's STDIO chains,
Mystic, Maximus's Xtern_Run, ENiGMA's stdio doors: standard error too;
Synchronet's Standard I/O: standard error a pipe the BBS logs), a socket
handed over by its number (Synchronet's Socket I/O, %h), or a port this
test listens on for the door to connect to (ENiGMA's socket mode)."""

import fcntl
import os
import shutil
import socket
import subprocess
import tempfile
import termios
import threading
import time

from tollmark_e2e import (DEFAULT_TIMEOUT, build_path, drain_line, exit_code_of, fixture_path,
                          make_temp_dir, stop_process)

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
EXAMPLES = os.path.join(SOURCE, "doc", "examples", "bbs")


def example_config_line(example, number):
    """Line `number` of the example's TMARK.CFG."""
    with open(os.path.join(EXAMPLES, example, "TMARK.CFG"), "rb") as f:
        return f.read().split(b"\r\n")[number - 1]


def bbs_fixture(relative):
    with open(fixture_path("bbs", relative), "rb") as f:
        return f.read()


def with_lines(data, changes):
    """`data` (one kind of line end throughout) with lines {number: text}
    replaced, line ends kept."""
    end = b"\r\n" if b"\r\n" in data else b"\n"
    lines = data.split(end)
    for number, text in changes.items():
        lines[number - 1] = text
    return end.join(lines)


def door_directory(testcase, example, bbs_type=None):
    """A door directory from the BBS's example (its TMARK.CFG and scripts),
    with the phone database the fixture board has; `bbs_type` replaces
    line 1 of the configuration."""
    door = make_temp_dir(testcase, prefix="tollmark-bbs-door-")
    shutil.copytree(os.path.join(EXAMPLES, example), door, dirs_exist_ok=True)
    shutil.copy(fixture_path("validation", "PHONE.DAT"), os.path.join(door, "PHONE.DAT"))
    if bbs_type is not None:
        config = os.path.join(door, "TMARK.CFG")
        with open(config, "rb") as f:
            lines = f.read().split(b"\r\n")
        lines[0] = bbs_type
        with open(config, "wb") as f:
            f.write(b"\r\n".join(lines))
    return door


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


class RecordingTool:
    """A stand-in for a BBS's own tool (wwivutil, oputil.js): it records
    the directory it runs in, its arguments and the door's TMARK_
    variables, one call per line."""

    def __init__(self, directory, name):
        self.log = os.path.join(directory, name + ".calls")
        path = os.path.join(directory, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\n"
                    "{ printf '%%s: %%s ' \"$(pwd)\" \"$*\";"
                    " env | grep '^TMARK_' | sort | tr '\\n' ' '; echo; } >> %s\n" % self.log)
        os.chmod(path, 0o755)

    def calls(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return f.read().splitlines()


def run_check(cwd, arguments, env=None):
    """tmark --check with `arguments` in `cwd`: its exit status and report."""
    environment = dict(os.environ)
    for name in ("TMARK_COM1", "TMARK_COM2", "TMARK_COM3", "TMARK_COM4"):
        environment.pop(name, None)
    environment.update(env or {})
    result = subprocess.run([build_path("tmark"), "--check"] + list(arguments), cwd=cwd,
                            env=environment, capture_output=True, timeout=60,
                            stdin=subprocess.DEVNULL)
    return result.returncode, result.stdout.decode("utf-8", "replace")


class BbsCall:
    """The door started as a BBS starts it, and the caller. `line` is
    "pty", "socket" (the caller's socket as a descriptor of the door, its
    number in self.handle before the start) or "listen" (self.port is the
    port the door connects to). `command` is a function of the call that
    gives the command line (so that it can name the handle or the port)."""

    def __init__(self, testcase, cwd, line, command, env=None, stderr_on_line=True):
        self.received = bytearray()
        self.cursor = 0
        self.condition = threading.Condition()
        self.closed = False
        self.stderr_file = tempfile.TemporaryFile()
        testcase.addCleanup(self.close)
        environment = dict(os.environ, TMARK=build_path("tmark"))
        for name in ("TMARK_COM1", "TMARK_COM2", "TMARK_COM3", "TMARK_COM4"):
            environment.pop(name, None)
        environment.update(env or {})
        popen = dict(cwd=cwd, env=environment, start_new_session=True)
        self._door_end = None
        if line == "pty":
            self._master, slave = os.openpty()
            self._recv = self._read_master
            # The caller's terminal is the door's controlling terminal, and
            # its standard error too unless the BBS reads that itself.
            popen.update(stdin=slave, stdout=slave,
                         stderr=slave if stderr_on_line else self.stderr_file,
                         preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
            self.process = subprocess.Popen(command(self), **popen)
            os.close(slave)
        else:
            popen.update(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=self.stderr_file)
            if line == "socket":
                self._socket, door_end = socket.socketpair()
                self.handle = door_end.fileno()
                self.process = subprocess.Popen(command(self), pass_fds=(self.handle,), **popen)
                door_end.close()
            else:
                listener = socket.socket()
                listener.bind(("127.0.0.1", 0))
                listener.listen(1)
                listener.settimeout(DEFAULT_TIMEOUT)
                self.port = listener.getsockname()[1]
                self.process = subprocess.Popen(command(self), **popen)
                try:
                    self._socket, _ = listener.accept()
                finally:
                    listener.close()
            self._recv = lambda: self._socket.recv(65536)
        self.thread = threading.Thread(target=self._drain, daemon=True)
        self.thread.start()

    def _read_master(self):
        try:
            return os.read(self._master, 65536)
        except OSError:  # EIO: the door's side is gone
            return b""

    def _drain(self):
        drain_line(self, self._recv)

    def send(self, data):
        try:
            if hasattr(self, "_socket"):
                self._socket.sendall(data)
            else:
                os.write(self._master, data)
        except OSError:
            pass

    def text(self):
        with self.condition:
            return bytes(self.received)

    def answer(self, expected, keys, timeout=DEFAULT_TIMEOUT):
        """Waits for `expected` after what was answered already, then types."""
        deadline = time.monotonic() + timeout
        with self.condition:
            while True:
                at = self.received.find(expected, self.cursor)
                if at >= 0:
                    self.cursor = at + len(expected)
                    break
                left = deadline - time.monotonic()
                if left <= 0 or self.closed:
                    raise AssertionError("no %r from the door; the caller got %r; stderr %r"
                                         % (expected, bytes(self.received[-600:]), self.stderr()))
                self.condition.wait(left)
        self.send(keys)

    def validate(self):
        """The caller asks for validation (no rules) and leaves at the end."""
        self.answer(b" What Is Your Preference ", b"b")
        self.answer(b"Upgrade Complete", b"")
        self.answer(b"Press <ENTER> To Continue ", b"\r")

    def refused(self):
        """The caller asks for validation and is told why not."""
        self.answer(b" What Is Your Preference ", b"b")
        self.answer(b" Press <ENTER> To Find Out Why?", b"\r")
        self.answer(b"Press <ENTER> To Continue ", b"\r")

    def refused_as_in_use(self):
        self.answer(b" Press <ENTER> To Find Out Why?", b"\r")
        self.answer(b"Press <ENTER> To Continue ", b"\r")

    def hang_up(self):
        """The caller drops the line."""
        self._socket.shutdown(socket.SHUT_RDWR)
        self._socket.close()

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        try:
            code = exit_code_of(self.process, timeout)
        except AssertionError as error:
            raise AssertionError("%s; the caller got %r; stderr %r"
                                 % (error, self.text()[-600:], self.stderr())) from None
        with self.condition:
            self.condition.wait_for(lambda: self.closed, timeout)
        return code

    def stderr(self):
        self.stderr_file.flush()
        self.stderr_file.seek(0)
        return self.stderr_file.read()

    def close(self):
        stop_process(self.process)
        if hasattr(self, "_socket"):
            self._socket.close()  # again after a hang-up: no harm
        elif hasattr(self, "_master"):
            os.close(self._master)
        self.stderr_file.close()
