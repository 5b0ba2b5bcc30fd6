"""Helpers of the validation door's remote end-to-end tests: a GAP board
whose DOOR.SYS puts a caller on COM1, the real door started with the caller
on a socket, the caller's end of that socket, and a call whose whole
stream is kept for comparison with its record (golden_streams.py)."""

import os
import select
import socket
import subprocess
import time

from golden_streams import assert_golden_stream
from line_support import Headless
from tollmark_e2e import DEFAULT_TIMEOUT, door_in_tmux_with_caller, dos_lines, make_temp_dir
from validation_support import make_board

HERE = os.path.dirname(os.path.abspath(__file__))
CALLER = b"JANE REMOTE"
NEW_LEVEL = b"20"
ADDED_MINUTES = b"30"

# Places in the caller's stream where the door waits for the caller.
CRLF = b"\r\n"
MENU_CURSOR = b"\x1b[12;25H"  # the cursor parked between the menu's brackets
PROMPT = b" Press <ENTER> To Continue "
COUNTDOWN_PROMPT = b" <ENTER> To Continue"
AGREEMENT_QUESTION = b"[Y/n]? "
ANSI_PROBE = b"\x1b[6n" + b"\b \b" * 4
ANSI_ANSWER = b"\x1b[1;1R"
# The rules' countdown alone takes about 18 seconds.
COUNTDOWN_TIMEOUT = 60


# --- the board ------------------------------------------------------------

def make_remote_board(testcase, ansi=True, extra=()):
    """A GAP board from the validation fixtures (their SFDOORS.DAT and
    PHONE.DAT, the display files in `extra`), its drop file in a node
    directory of its own: DOOR.SYS puts CALLER on COM1 at 38400, with an
    ANSI terminal ("GR") or without. Returns (board, node)."""
    board = make_board(testcase, extra=extra, without=("TMARK.CFG",))
    node = make_temp_dir(testcase, prefix="tollmark-node-")
    door_sys = [b"COM1:", b"38400", b"8", b"1", b"Y", b"Y", b"Y", b"Y", b"SOMEWHERE", CALLER,
                b"", b"", b"", b"", b"30", b"", b"", b"", b"45", b"GR" if ansi else b"NG"]
    with open(os.path.join(node, "DOOR.SYS"), "wb") as f:
        f.write(dos_lines(door_sys))
    with open(os.path.join(board, "TMARK.CFG"), "wb") as f:
        f.write(dos_lines([b"GAP", node.encode(), b"THE BOARD", b"THE SYSOP", b"0",
                            NEW_LEVEL, ADDED_MINUTES]))
    return board, node


# --- the caller and the door ----------------------------------------------

class Caller:
    """The caller's end of the connection: what arrived is taken piece by
    piece, so that each piece can be compared whole."""

    def __init__(self, connection):
        self.connection = connection
        self.pending = b""

    def send(self, data):
        self.connection.sendall(data)

    def _receive(self, deadline, what):
        left = deadline - time.monotonic()
        if left <= 0:
            raise AssertionError("timed out waiting for %s; pending %r" % (what, self.pending[-600:]))
        if not select.select([self.connection], [], [], left)[0]:
            return True
        try:
            chunk = self.connection.recv(4096)
        except ConnectionResetError:
            chunk = b""
        self.pending += chunk
        return bool(chunk)

    def take_until(self, expected, timeout=DEFAULT_TIMEOUT):
        """Everything up to and including the first `expected`."""
        deadline = time.monotonic() + timeout
        while expected not in self.pending:
            if not self._receive(deadline, repr(expected)):
                raise AssertionError("end of line while waiting for %r; pending %r"
                                     % (expected, self.pending[-600:]))
        end = self.pending.index(expected) + len(expected)
        taken, self.pending = self.pending[:end], self.pending[end:]
        return taken

    def take_to_end(self, timeout=DEFAULT_TIMEOUT):
        """Everything until the door's side of the connection is gone."""
        deadline = time.monotonic() + timeout
        while self._receive(deadline, "the end of the line"):
            pass
        taken, self.pending = self.pending, b""
        return taken

    def close(self):
        self.connection.close()


class DoorOnConsole:
    """The door on an 80 x 25 tmux terminal (the sysop's console), given
    the caller's connection as descriptor 3 and COM1 = "<kind>:3", as a BBS
    hands over a caller's socket; `args` come after the configuration."""

    def __init__(self, testcase, board, kind="fd", args=()):
        self.tmux, connection = door_in_tmux_with_caller(testcase, board, line="%s:3" % kind, args=args)
        self.caller = Caller(connection)
        testcase.addCleanup(self.caller.close)

    def pid(self):
        return self.tmux.program_pid()

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        return self.tmux.wait_exit(timeout)


class HeadlessDoor:
    """The door without a console, on one end of a socket pair. With
    `bbs_keeps_line` the BBS (this test) keeps its copy of the door's end
    open while the door runs, so the caller sees the end of the line only
    when the door shuts the connection down; otherwise also when the door
    ends."""

    def __init__(self, testcase, board, kind="fd", bbs_keeps_line=False):
        caller, door = socket.socketpair()
        if bbs_keeps_line:
            testcase.addCleanup(door.close)
        try:
            self.process = Headless(testcase, "tmark", "%s:%d" % (kind, door.fileno()),
                                    args=["TMARK.CFG"], pass_fds=(door.fileno(),), cwd=board,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        finally:
            if not bbs_keeps_line:
                door.close()
        self.caller = Caller(caller)
        testcase.addCleanup(self.caller.close)

    def pid(self):
        return self.process.process.pid

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        return self.process.wait_exit(timeout)


class PtyConnection:
    """The master side of a pseudo-terminal used like the caller's socket
    (EIO, once the door's side is closed, is the end of the line)."""

    def __init__(self, fd):
        self.fd = fd

    def fileno(self):
        return self.fd

    def recv(self, size):
        try:
            return os.read(self.fd, size)
        except OSError:
            return b""

    def sendall(self, data):
        os.write(self.fd, data)

    def close(self):
        pass  # the test that opened the pseudo-terminal closes it


class RecordedCall:
    """The caller's side of a session (`door` has a Caller and wait_exit):
    every byte that arrives is kept, in order, from the connection to the
    end of the line, and each key is sent only once the screen that waits
    for it has arrived, so the stream does not depend on timing."""

    def __init__(self, door):
        self.door = door
        self.stream = b""

    def until(self, expected, timeout=DEFAULT_TIMEOUT):
        """Waits for `expected`; returns what arrived up to its end."""
        piece = self.door.caller.take_until(expected, timeout)
        self.stream += piece
        return piece

    def send(self, data):
        self.door.caller.send(data)

    def answer(self, expected, data, timeout=DEFAULT_TIMEOUT):
        """Waits for the screen that ends with `expected`, then types."""
        self.until(expected, timeout)
        self.send(data)

    def finish(self, testcase, record, exit_code=0):
        """Takes the rest up to the end of the line, checks the exit code
        and compares the whole stream with its record."""
        self.stream += self.door.caller.take_to_end()
        testcase.assertEqual(self.door.wait_exit(), exit_code)
        assert_golden_stream(testcase, record, self.stream)
