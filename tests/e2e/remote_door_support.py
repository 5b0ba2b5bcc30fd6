"""Helpers of the validation door's remote end-to-end tests: a GAP board
whose DOOR.SYS puts a caller on COM1, the real door started with the caller
on a socket, the caller's end of that socket, and the byte streams the
caller's terminal should receive, built from the door's screen steps."""

import os
import select
import socket
import subprocess
import sys
import time

from line_support import Headless
from tollmark_e2e import DEFAULT_TIMEOUT, Tmux, build_path, make_temp_dir
from validation_support import make_board

HERE = os.path.dirname(os.path.abspath(__file__))
CALLER = b"JANE REMOTE"
FIRST_NAME = b"JANE"
NEW_LEVEL = b"20"
ADDED_MINUTES = b"30"

# --- the caller's byte stream -------------------------------------------

CRLF = b"\r\n"
CLEAR = b"\x1b[2J"
BELL = b"\x07"
ANSI_PROBE = b"\x1b[6n" + b"\b \b" * 4
# PC colour index to the ANSI colour digit (red and blue swap places).
_ANSI_DIGIT = (0, 4, 2, 6, 1, 5, 3, 7)

TOP_BORDER = b"\xc9" + b"\xcd" * 77 + b"\xbb"
BOTTOM_BORDER = b"\xc8" + b"\xcd" * 77 + b"\xbc"
TITLE_LINE = b"\xba" + b" Tollmark." + b" " * 56 + b"Validation" + b" " + b"\xba"


def colour(foreground, background):
    """The colour sequence of the door for a PC colour pair."""
    value = background * 16 + foreground
    code = b"\x1b[0"
    if value & 0x80:
        code += b";5"
    if value & 0x08:
        code += b";1"
    code += b";3%d;4%dm" % (_ANSI_DIGIT[value & 7], _ANSI_DIGIT[(value >> 4) & 7])
    return code


def at(column, row):
    return b"\x1b[%d;%dH" % (row, column)


def write_line(text, foreground, background):
    """A line written in colour (foreground, background) to an ANSI caller:
    the line end goes out in grey on black, then the colour comes back."""
    return text + colour(7, 0) + CRLF + colour(foreground, background)


def centred_box_line(text):
    blanks = 77 - len(text)
    return b"\xba" + b" " * ((blanks + 1) // 2) + text + b" " * (blanks // 2) + b"\xba"


def press_enter_prompt():
    return colour(15, 0) + b" Press <ENTER> To Continue "


def main_menu(colour_before=(7, 0), first_name=FIRST_NAME):
    """The menu screen from its clear screen to the cursor parked between
    the brackets; `colour_before` is the local colour before it (grey on
    black unless a screen before the menu set one)."""
    stream = CLEAR + write_line(b"", *colour_before) + colour(15, 1)
    for line in (TOP_BORDER, centred_box_line(b"Tollmark v1.0"), BOTTOM_BORDER, b"", b""):
        stream += write_line(line, 15, 1)
    stream += colour(15, 0)
    for column, row, foreground, text in (
            (24, 8, 14, b"["), (26, 8, 14, b"]"), (24, 10, 14, b"["), (26, 10, 14, b"]"),
            (25, 8, 9, b"B"), (25, 10, 9, b"Q"), (28, 8, 12, b"Begin Validation?"),
            (28, 10, 12, b"Quit To The BBS (Do Not Validate!)"), (24, 12, 14, b"[ ]")):
        stream += at(column, row) + colour(foreground, 0) + text
    stream += colour(15, 0) + b" What Is Your Preference "
    stream += colour(9, 0) + first_name + colour(15, 0) + b" ?"
    return stream + at(25, 12)


def title_box(foreground, background):
    return b"".join(write_line(line, foreground, background)
                    for line in (TOP_BORDER, TITLE_LINE, BOTTOM_BORDER))


def progress_screen(level=NEW_LEVEL, minutes=ADDED_MINUTES):
    """From the validation's clear screen (no rules) to the press-Enter
    prompt after "Upgrade Complete"."""
    stream = CLEAR + colour(11, 0) + write_line(b"", 11, 0) + title_box(11, 0)
    stream += write_line(b"", 11, 0)
    stream += colour(15, 0) + write_line(b" Validation In Progress!", 15, 0)
    stream += write_line(b"", 15, 0)
    stream += colour(14, 0) + b"          Progress Indicator - "
    stream += colour(8, 0) + at(32, 8) + b"\xb1" * 39
    stream += colour(9, 0) + at(1, 10) + b" New Security Level Assigned - "
    stream += at(1, 12) + b"     Additional Time Granted - "
    stream += colour(4, 0)
    for k in range(1, 40):
        stream += at(31 + k, 8) + b"\xdb"
        if k == 11:
            stream += colour(15, 0) + at(32, 10) + level + colour(4, 0)
        if k == 16:
            stream += at(32, 12) + colour(15, 0) + minutes + colour(4, 0)
    stream += at(72, 8) + colour(15, 0) + b"-DONE!" + BELL
    stream += at(2, 14) + colour(15, 8) + b"Upgrade Complete"
    stream += write_line(b"", 15, 8)
    stream += colour(11, 0) + write_line(b"", 11, 0)
    stream += write_line(TOP_BORDER, 11, 0) + write_line(BOTTOM_BORDER, 11, 0)
    return stream + press_enter_prompt()


def rules_and_countdown(rules_lines, row, colour_before=(15, 0)):
    """From the validation's clear screen to the countdown's own prompt:
    the rules in the colour left by the menu, then 21 steps in place at the
    start of `row`, the row below the rules."""
    stream = CLEAR + CLEAR
    for line in rules_lines:
        stream += write_line(line, *colour_before)
    for n in range(1, 22):
        stream += at(1, row) + colour(4, 0) + b"Waiting " + colour(15, 0) + b"%d" % (21 - n)
        stream += colour(4, 0) + b" " + b"Seconds Before Continuing!" + b" "
    return stream + colour(15, 0) + b" <ENTER> To Continue"


def agreement_question():
    return colour(9, 0) + write_line(b"", 9, 0) * 2 + b"Do You Agree To Abide By These Rules [Y/n]? "


# --- the board ------------------------------------------------------------

def crlf_lines(lines):
    return b"".join(line + CRLF for line in lines)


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
        f.write(crlf_lines(door_sys))
    with open(os.path.join(board, "TMARK.CFG"), "wb") as f:
        f.write(crlf_lines([b"GAP", node.encode(), b"THE BOARD", b"THE SYSOP", b"0",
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
        sockets = make_temp_dir(testcase, prefix="tollmark-caller-")
        path = os.path.join(sockets, "caller.socket")
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind(path)
        listener.listen(1)
        listener.settimeout(30)
        self.tmux = Tmux([sys.executable, os.path.join(HERE, "fd3_launcher.py"), path,
                          build_path("tmark"), "TMARK.CFG", *args],
                         cwd=board, env={"TMARK_COM1": "%s:3" % kind})
        testcase.addCleanup(self.tmux.kill)
        try:
            connection, _ = listener.accept()
        finally:
            listener.close()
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
