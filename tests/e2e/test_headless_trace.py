"""A door without a screen leaves one plain line for each end: on standard
error, or in the system log (ident tmark) when standard error is the
caller's own connection, as ENiGMA and Synchronet start stdio doors. The
caller sees nothing of it. (The idle time-out and F9 are in the unit tests:
one takes three minutes, the other a sysop's keyboard.)"""

import os
import signal
import stat
import unittest

from bbs_support import BbsCall
from reliability_support import Board, door_info, door_sys
from tollmark_e2e import build_path, phone_file, private_system_log

BLOCK = "\u25a0"
CALLER = "Marcus Wendt, phone 555-246-8100, node 1"  # the drop file's caller and node
NAMED = "Marcus Wendt, node 1"  # a caller whose number says nothing
AS_NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


def on_socket(board, *options, prefix=()):
    return lambda call: list(prefix) + ["/usr/bin/env", "TMARK_COM1=fd:%d" % call.handle,
                                        build_path("tmark"), "TMARK.CFG"] + list(options)


class HeadlessTraceTest(unittest.TestCase):
    def run_door(self, board, play, *options, prefix=()):
        """The door headless on a socket; `play` is what the caller does.
        The lines of standard error."""
        call = BbsCall(self, board.dir, "socket", on_socket(board, *options, prefix=prefix))
        play(call)
        call.wait_exit()
        return call.stderr().decode("utf-8").splitlines()

    def test_each_end_leaves_its_line(self):
        def validated(call):
            call.validate()

        def quits(call):
            call.answer(b" What Is Your Preference ", b"q")

        def in_use(call):
            call.refused_as_in_use()

        def refuses(call):
            call.answer(b" What Is Your Preference ", b"b")
            call.answer(b"<ENTER> To Continue", b"\r", timeout=60)
            call.answer(b"[Y/n]? ", b"n")
            call.answer(b"Press <ENTER> To Continue ", b"\r")

        def hangs_up(call):
            # A key the menu ignores, then the line is gone: the next wait
            # finds no carrier.
            call.answer(b" What Is Your Preference ", b"x")
            call.hang_up()

        def signalled(number):
            def play(call):
                call.answer(b" What Is Your Preference ", b"")
                os.kill(call.process.pid, number)
            return play

        def arrange_nothing(board):
            pass

        def number_in_use(board):
            board.write("PHONE.DAT", phone_file([b"555-246-8100"]))

        def with_rules(board):
            board.write("Rules.Dat", b"Be nice.\r\n")

        def no_time_left(board):
            board.write_drop("DOOR.SYS", door_sys(minutes=b"0"))

        def no_number(board):
            board.write("SFDOORS.DAT", door_info(b"\0\0\0"))

        def not_eligible(call):
            call.answer(b"eligible for automatic upgrade at this time.", b"")
            call.answer(b" Press <ENTER> To Continue ", b"\r")

        cases = [
            ("validated", arrange_nothing, validated,
             "tmark: validated %s: new level 20, 30 minutes added" % CALLER),
            ("quit", arrange_nothing, quits, "tmark: quit at the menu: " + CALLER),
            ("in use", number_in_use, in_use, "tmark: not validated, number in use: " + CALLER),
            ("rules refused", with_rules, refuses, "tmark: rules refused: " + CALLER),
            ("no number", no_number, not_eligible, "tmark: not eligible, no phone number: " + NAMED),
            ("carrier lost", arrange_nothing, hangs_up, "tmark: carrier lost: " + CALLER),
            ("time used up", no_time_left, lambda call: None,
             "tmark: the caller's time is used up: " + CALLER),
            ("SIGTERM", arrange_nothing, signalled(signal.SIGTERM), "tmark: ended by SIGTERM: " + CALLER),
            ("SIGHUP", arrange_nothing, signalled(signal.SIGHUP),
             "tmark: hang-up signal (SIGHUP): the caller's line is gone: " + CALLER),
            ("the sysop's node", arrange_nothing, quits,
             "tmark: quit at the menu: Marcus Wendt, phone 555-246-8100, node 7", "--node=7"),
        ]
        for what, arrange, play, expected, *options in cases:
            with self.subTest(what):
                board = Board(self)
                arrange(board)
                self.assertEqual(self.run_door(board, play, *options), [expected])

    def test_start_up_errors_and_fatal_file_errors_are_lines_too(self):
        board = Board(self)
        self.assertEqual(self.run_door(board, lambda call: None, "--colour=red"),
                         [BLOCK + " ERROR: Unknown option '--colour=red'!"])
        # The door run as a user who may not rewrite the door information file.
        for directory in (board.root, board.dir, board.drop):
            os.chmod(directory, 0o755)
        for name in os.listdir(board.dir):
            os.chmod(board.path(name), 0o666)
        os.chmod(board.path("SFDOORS.DAT"), stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
        self.assertEqual(self.run_door(board, lambda call: call.answer(
            b" What Is Your Preference ", b"b"), prefix=AS_NOBODY), ["Fatal file error 5"])

    def test_when_standard_error_is_the_callers_line_the_system_log_has_it(self):
        """The door on a terminal that is its standard input, output and
        error; the system log is a socket of this test's, standing at
        /dev/log for the door alone (a mount namespace of its own)."""
        board = Board(self)
        log, own_dev = private_system_log(self)
        call = BbsCall(self, board.dir, "pty", lambda call: own_dev + [
            "/usr/bin/env", "TMARK_COM1=stdio", build_path("tmark"), "TMARK.CFG"])
        call.answer(b" What Is Your Preference ", b"q")
        self.assertEqual(call.wait_exit(), 0)
        message = log.recv(4096).decode("utf-8")
        self.assertRegex(message, r"^<\d+>.* tmark\[\d+\]: tmark: quit at the menu: %s$" % CALLER)
        self.assertNotIn(b"tmark: quit", call.text(), "the caller saw the sysop's line")


if __name__ == "__main__":
    unittest.main()
