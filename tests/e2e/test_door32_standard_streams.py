"""DOOR32.SYS with comm type 0 ("local") as the BBSes that run a door on its
standard input and output write it: WWIV 5 on Linux writes 0 for every
caller (bbs/dropfile.cpp:92-101) and runs the door on a fresh
pseudo-terminal (bbs/exec_unix.cpp:208-221, forkpty); Synchronet's
Standard I/O method writes 0 and -1 (src/sbbs3/xtrn_sec.cpp:968-969) and
runs the door on a fresh pseudo-terminal too (src/sbbs3/xtrn.cpp:1693-1795,
forkpty). The caller there is on the door's standard input and output; the
sysop's own terminal, where a shell with job control started the door,
stays the local console."""

import fcntl
import os
import select
import shutil
import socket
import subprocess
import tempfile
import termios
import threading
import time
import unittest

from bbs_support import BbsCall
from tollmark_e2e import (ProcessEnd, Tmux, assert_ends_within_allowance, build_path, exit_code_of,
                          fixture_path, make_temp_dir, stop_process)

MENU = b" What Is Your Preference "

# Line 2 is the socket in WWIV's own process (the door never gets it), line 9
# WWIV's seconds (dropfile.cpp:370); LF only ("wt", dropfile.cpp:354).
WWIV_DOOR32 = b"0\n4\n38400\nWWIV 5.9.0\n7\nAnn Lee\nANN\n30\n3600\n1\n1\n"
# Standard I/O: comm type 0, INVALID_SOCKET; LF only for a native door.
SYNCHRONET_DOOR32 = (b"0\n-1\n38400\nSynchronet BBS for Linux  Version 3.21a\n7\n"
                     b"Ann Lee\nAnn\n30\n60\n1\n1\n")


def board(testcase, door32):
    """A door directory (configuration line 1 DOOR32) and its drop
    directory holding `door32`."""
    door = make_temp_dir(testcase, prefix="tollmark-door32-")
    drop = make_temp_dir(testcase, prefix="tollmark-door32-drop-")
    for name in ("PHONE.DAT", "SFDOORS.DAT"):
        shutil.copy(fixture_path("validation", name), os.path.join(door, name))
    with open(os.path.join(door, "TMARK.CFG"), "wb") as f:
        f.write(b"DOOR32\r\n" + drop.encode() + b"\r\nTHE BOARD\r\nTHE SYSOP\r\n0\r\n20\r\n30\r\n")
    with open(os.path.join(drop, "door32.sys"), "wb") as f:
        f.write(door32)
    return door


class StandardStreamsCall(BbsCall):
    """The door with its standard input and output on the caller's end of a
    fresh pseudo-terminal (its controlling terminal, in a session of its
    own, as forkpty makes it) or of a socket. Standard error is apart, or
    on the pseudo-terminal too (WWIV: forkpty gives the child all three;
    Synchronet logs it through a pipe, src/sbbs3/xtrn.cpp:1907-1910)."""

    def __init__(self, testcase, door, line, stderr_on_line):  # pylint: disable=super-init-not-called
        self.received = bytearray()
        self.cursor = 0
        self.condition = threading.Condition()
        self.closed = False
        self.stderr_file = tempfile.TemporaryFile()
        self._hanging_up = False
        environment = dict(os.environ)
        for name in ("TMARK_COM1", "TMARK_COM2", "TMARK_COM3", "TMARK_COM4"):
            environment.pop(name, None)
        popen = dict(cwd=door, env=environment, start_new_session=True, stderr=self.stderr_file)
        if line == "pty":
            self._master, slave = os.openpty()
            popen.update(stdin=slave, stdout=slave,
                         preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
            if stderr_on_line:
                popen.update(stderr=slave)
            self.process = subprocess.Popen([build_path("tmark"), "TMARK.CFG"], **popen)
            os.close(slave)
            self._recv = self._read_master
        else:
            self._socket, door_end = socket.socketpair()
            popen.update(stdin=door_end, stdout=door_end)
            self.process = subprocess.Popen([build_path("tmark"), "TMARK.CFG"], **popen)
            door_end.close()
            self._recv = lambda: self._socket.recv(65536)
        testcase.addCleanup(self.close)
        self.thread = threading.Thread(target=self._drain, daemon=True)
        self.thread.start()

    def _read_master(self):
        # Never blocked in a read when the master is to close: a read under
        # way would keep the terminal open.
        while not self._hanging_up:
            if select.select([self._master], [], [], 0.05)[0]:
                try:
                    return os.read(self._master, 65536)
                except OSError:
                    return b""
        return b""

    def hang_up(self):
        """The caller drops the line; gives the moment (time.monotonic())."""
        if hasattr(self, "_socket"):
            at = time.monotonic()
            super().hang_up()
            return at
        at = None
        if not self._hanging_up:
            self._hanging_up = True
            self.thread.join()
            at = time.monotonic()
            os.close(self._master)
        return at

    def close(self):
        stop_process(self.process)
        if hasattr(self, "_socket"):
            self._socket.close()
        else:
            self.hang_up()
        self.stderr_file.close()


class Door32CommTypeZeroTest(unittest.TestCase):
    CASES = [("wwiv", WWIV_DOOR32, "pty", True), ("synchronet", SYNCHRONET_DOOR32, "pty", False),
             ("wwiv", WWIV_DOOR32, "socket", False),
             ("synchronet", SYNCHRONET_DOOR32, "socket", False)]

    def test_the_caller_on_standard_input_and_output_is_served(self):
        for bbs, door32, line, stderr_on_line in self.CASES:
            with self.subTest(bbs=bbs, line=line):
                call = StandardStreamsCall(self, board(self, door32), line, stderr_on_line)
                call.answer(MENU, b"q")
                self.assertEqual(call.wait_exit(), 0)
                # The caller got the door's stream, not a picture of the
                # local screen (which headless nobody draws).
                self.assertIn(b"Tollmark v1.0", call.text())
                self.assertNotIn(b"\x1b[?1049h", call.text())

    def test_a_hang_up_ends_the_door_at_once(self):
        for bbs, door32, line, stderr_on_line in self.CASES:
            with self.subTest(bbs=bbs, line=line):
                call = StandardStreamsCall(self, board(self, door32), line, stderr_on_line)
                call.answer(MENU, b"")
                end = ProcessEnd(call.process.pid)
                assert_ends_within_allowance(self, end, call.hang_up(),
                                             "%s on %s: hang-up" % (bbs, line))
                self.assertEqual(exit_code_of(call.process), 0, call.stderr())

    def test_the_sysops_own_terminal_stays_the_local_console(self):
        # A shell with job control, as the sysop's: the door gets a process
        # group of its own on the sysop's terminal and runs a local session.
        door = board(self, WWIV_DOOR32)
        tmux = Tmux(["/bin/bash", "--norc", "--noprofile", "-c",
                     "set -m; %s TMARK.CFG; exit $?" % build_path("tmark")],
                    cwd=door, env={"TMARK_COM1": None})
        self.addCleanup(tmux.kill)
        tmux.wait_for("(LOCAL)")
        tmux.wait_for("What Is Your Preference")
        tmux.send_text("q")
        self.assertEqual(tmux.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
