"""The caller's line in the door's end-to-end tests: a board whose
introduction is longer than any socket holds, and the hang-up table: the
real door on the
sysop's console (tmux), the caller on one kind of line - an inherited
socket (fd:3, telnet:3), the door's standard input and output (stdio), or a
serial device (a pseudo-terminal) - and the caller hanging up wherever the
door waits for them. Each place is reached by answering the screens before
it; the door must end by itself within the hang-up allowance of the moment
the caller goes, with the carrier message on the sysop's screen."""

import os
import pty
import socket
import time

from remote_door_support import COUNTDOWN_TIMEOUT, PROMPT, Caller, PtyConnection, make_remote_board
from tollmark_e2e import (DEFAULT_TIMEOUT, ProcessEnd, Tmux, assert_ends_within_allowance,
                          build_path, door_in_tmux_with_caller)

CARRIER_LOST = "Loss of Carrier Detected!  Returning to BBS!"
# Far more than a socket holds: the door is still sending it when the
# caller holds the output back.
LONG_INTRO = b"".join(b"%06d The Lighthouse BBS welcomes careful callers.\r\n" % n
                      for n in range(20000))
MENU = b" What Is Your Preference "
QUESTION = b"[Y/n]? "


def board_with_long_intro(testcase):
    board, _ = make_remote_board(testcase)
    with open(os.path.join(board, "Intro.Dat"), "wb") as f:
        f.write(LONG_INTRO)
    return board


class DoorOnLine:
    """The door on an 80 x 25 tmux console, its caller on a line of `kind`."""

    def __init__(self, testcase, board, kind):
        self.testcase = testcase
        if kind == "device":
            master, slave = pty.openpty()
            testcase.addCleanup(os.close, slave)
            self.master = master
            self.tmux = Tmux([build_path("tmark"), "TMARK.CFG"], cwd=board,
                             env={"TMARK_COM1": os.ttyname(slave)})
            testcase.addCleanup(self.tmux.kill)
            self.caller = Caller(PtyConnection(master))
            return
        if kind == "stdio":
            self.tmux, connection = door_in_tmux_with_caller(testcase, board, line="stdio", stdio=True)
        else:
            self.tmux, connection = door_in_tmux_with_caller(testcase, board, line="%s:3" % kind)
        self.master = None
        self.caller = Caller(connection)
        testcase.addCleanup(self.caller.close)

    def hang_up(self):
        if self.master is not None:
            os.close(self.master)
        else:
            self.caller.connection.shutdown(socket.SHUT_RDWR)
            self.caller.close()


# Where the caller hangs up: the display files the board needs and how the
# door gets there from the start.
def at_menu(door):
    door.caller.take_until(MENU)


def at_intro_prompt(door):
    door.caller.take_until(PROMPT)


def in_countdown(door):
    # Just after a step is drawn: the door has begun its longest wait.
    at_menu(door)
    door.caller.send(b"b")
    door.caller.take_until(b"Seconds Before Continuing! ", COUNTDOWN_TIMEOUT)


def in_progress(door):
    # The first block drawn: the upgrade is written, and the door looks at
    # the line after each block of the second it takes.
    at_menu(door)
    door.caller.send(b"b")
    door.caller.take_until(b"\x1b[8;32H\xdb")


def at_rules_question(door):
    at_menu(door)
    door.caller.send(b"b")
    door.caller.take_until(b"<ENTER> To Continue", COUNTDOWN_TIMEOUT)
    door.caller.send(b"\r")
    door.caller.take_until(QUESTION)


def at_last_prompt(door):
    at_menu(door)
    door.caller.send(b"b")
    door.caller.take_until(b"Upgrade Complete")
    door.caller.take_until(PROMPT)


def in_chat(door):
    at_menu(door)
    door.tmux.send_keys("F10")
    door.caller.take_until(b" Chat Mode ")


# The last, whether the validation is logged by then: it is complete before
# the progress blocks are drawn.
HANGUP_POINTS = (
    ("menu", (), at_menu, False),
    ("intro prompt", ("Intro.Dat",), at_intro_prompt, False),
    ("countdown", ("Rules.Dat",), in_countdown, False),
    ("rules question", ("Rules.Dat",), at_rules_question, False),
    ("progress", (), in_progress, True),
    ("last prompt", (), at_last_prompt, True),
    ("chat", (), in_chat, False),
)


def read_log(board):
    try:
        with open(os.path.join(board, "TMARK.LOG"), "rb") as f:
            return f.read()
    except FileNotFoundError:
        return b""


def check_hangups(testcase, kind):
    """Hangs up at each point of the table on a line of `kind`."""
    for name, extra, reach, logged in HANGUP_POINTS:
        with testcase.subTest(point=name, line=kind):
            board, _ = make_remote_board(testcase, extra=extra)
            door = DoorOnLine(testcase, board, kind)
            reach(door)
            end = ProcessEnd(door.tmux.program_pid())
            hung_up = time.monotonic()
            door.hang_up()
            # Without the line's watch the door would wait out the idle
            # time-out (three minutes) instead.
            assert_ends_within_allowance(testcase, end, hung_up, "%s, %s: hang-up" % (kind, name))
            testcase.assertEqual(door.tmux.wait_exit(DEFAULT_TIMEOUT), 0)
            testcase.assertIn(CARRIER_LOST, door.tmux.capture())
            testcase.assertEqual(b"Validated=Yes" in read_log(board), logged)
            door.tmux.kill()
