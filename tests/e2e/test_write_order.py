"""The order of a validation's writes, with real door processes: the log is
opened, the number claimed in PHONE.DAT (under the lock the nodes share,
marked unfinished), the log line written, the door information file
rewritten and the claim's mark cleared - all at once, before the progress
blocks are drawn and before the caller is asked for anything more. Two
nodes validating the same number at the same moment upgrade one caller; a
door killed during the progress screen leaves a whole validation.

Each node has a directory of its own (TMARK.CFG, its drop directory, its
door information file) in which PHONE.DAT and TMARK.LOG are symbolic links
to the shared copies, as a multi-node BBS keeps them."""

import os
import signal
import time
import unittest

from reliability_support import FIXTURE_NUMBER, Board, RemoteCaller, answer_prompts, make_node
from tollmark_e2e import crash_report, make_temp_dir, phone_file, phone_record

FREE = b"000-000-0000"
BEFORE = phone_file((FREE, b"212-555-0001"))
MENU = b" What Is Your Preference "
FIRST_BLOCK = b"\x1b[8;32H\xdb"
LAST_PROMPT = b" Press <ENTER> To Continue "
ROUNDS = 5
DEADLINE = 30.0
# The door as an unprivileged user, as a BBS that runs its doors as its own
# user does (the tests run as root, who may write anything).
AS_NOBODY = ("setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups")


class Nodes:
    """A shared directory with PHONE.DAT and `count` node directories."""

    def __init__(self, testcase, count):
        self.main = make_temp_dir(testcase, prefix="tollmark-order-")
        with open(self.path("PHONE.DAT"), "wb") as f:
            f.write(BEFORE)
        self.dirs = [make_node(self.main, "node%d" % node, b"Caller %d" % node, FIXTURE_NUMBER)
                     for node in range(count)]
        with open(os.path.join(self.dirs[0], "SFDOORS.DAT"), "rb") as f:
            self.door_info = f.read()

    def path(self, name):
        return os.path.join(self.main, name)

    def read(self, name):
        try:
            with open(self.path(name), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def upgraded(self, node):
        with open(os.path.join(self.dirs[node], "SFDOORS.DAT"), "rb") as f:
            info = f.read()
        if info == self.door_info:
            return False
        rows = info.split(b"\r\n")
        assert (len(rows), rows[-1], rows[10], rows[15]) == (40, b"", b"20", b"1800"), info
        return True

    def leftovers(self, node):
        """Files beside the door information file that were not there."""
        return sorted(set(os.listdir(self.dirs[node])) -
                      {"TMARK.CFG", "drop", "SFDOORS.DAT", "PHONE.DAT", "TMARK.LOG"})


class WriteOrderTest(unittest.TestCase):
    def start(self, directory):
        caller = RemoteCaller(directory)
        self.addCleanup(caller.close)
        return caller

    def test_two_nodes_validating_one_number_at_once_upgrade_one_caller(self):
        for round_number in range(ROUNDS):
            with self.subTest(round=round_number):
                nodes = Nodes(self, 2)
                callers = [self.start(directory) for directory in nodes.dirs]
                for caller in callers:
                    caller.cursor = caller.wait_for(MENU)
                # Both chose B from the menu they saw before either claimed.
                for caller in callers:
                    caller.send(b"B")
                deadline = time.monotonic() + DEADLINE
                for caller in callers:
                    answer_prompts(caller, deadline)
                for caller in callers:
                    self.assertEqual(caller.wait_exit(), 0)
                    self.assertIsNone(crash_report(caller.stderr()))
                self.assertEqual(sorted(nodes.upgraded(n) for n in range(2)), [False, True])
                self.assertEqual(nodes.read("PHONE.DAT"), BEFORE + phone_record(FIXTURE_NUMBER))
                log = nodes.read("TMARK.LOG")
                self.assertEqual((log.count(b"Validated=Yes"), log.count(b"Validated=No")), (1, 1),
                                 log)
                winner = 0 if nodes.upgraded(0) else 1
                self.assertIn(b"Caller %d Validated=Yes" % winner, log)

    def kill_at(self, mark):
        """A door killed (SIGKILL) once the caller has seen `mark`; what it
        left behind."""
        nodes = Nodes(self, 1)
        caller = self.start(nodes.dirs[0])
        caller.wait_for(MENU)
        caller.send(b"B")
        caller.wait_for(mark)
        caller.signal(signal.SIGKILL)
        caller.process.wait()
        self.assertEqual(nodes.leftovers(0), [])
        return nodes

    def test_killed_during_the_progress_screen_the_validation_is_complete(self):
        nodes = self.kill_at(FIRST_BLOCK)
        self.assertEqual(nodes.read("PHONE.DAT"), BEFORE + phone_record(FIXTURE_NUMBER))
        self.assertTrue(nodes.upgraded(0))
        self.assertIn(b" Caller 0 Validated=Yes NewSec=20 \r\n", nodes.read("TMARK.LOG"))

    def test_killed_at_the_last_prompt_the_validation_is_complete(self):
        nodes = self.kill_at(LAST_PROMPT)
        self.assertEqual(nodes.read("PHONE.DAT"), BEFORE + phone_record(FIXTURE_NUMBER))
        self.assertTrue(nodes.upgraded(0))
        log = nodes.read("TMARK.LOG")
        self.assertTrue(log.startswith(b"\xfe ") and log.endswith(b" Caller 0 Validated=Yes "
                                                                   b"NewSec=20 \r\n"), log)


class UpgradeRefusedTest(unittest.TestCase):
    def refused(self, board):
        """The door as nobody, B at the menu: the fatal file error 5 it
        ends with, and nothing changed."""
        before = board.snapshot()
        caller = RemoteCaller(board.dir, run_as=AS_NOBODY)
        self.addCleanup(caller.close)
        caller.wait_for(MENU)
        caller.send(b"B")
        self.assertEqual(caller.wait_exit(), 5)
        self.assertIn(b"Fatal file error 5", caller.stderr())
        self.assertEqual(board.snapshot(), before)

    def test_a_door_information_file_the_door_may_not_write_gives_the_number_back(self):
        board = Board(self)
        for directory in (board.root, board.dir, board.drop):
            os.chmod(directory, 0o755)  # nobody may enter, and create nothing
        os.chmod(board.path("PHONE.DAT"), 0o666)
        board.write("TMARK.LOG", b"")
        os.chmod(board.path("TMARK.LOG"), 0o666)
        # Claimed before the rewrite, and taken back when it failed.
        self.refused(board)

    def test_a_log_the_door_may_not_write_stops_the_validation_before_the_claim(self):
        for absent in (False, True):
            with self.subTest("absent, no new files" if absent else "read-only"):
                board = Board(self)
                os.chmod(board.root, 0o755)
                os.chmod(board.dir, 0o755 if absent else 0o777)  # the rewrite could make its file
                for name in ("PHONE.DAT", "SFDOORS.DAT"):
                    os.chmod(board.path(name), 0o666)
                if not absent:
                    board.write("TMARK.LOG", b"\xfe 03-07-96 JOHN DOE Validated=No \r\n")
                    os.chmod(board.path("TMARK.LOG"), 0o644)
                self.refused(board)

    def test_a_required_hand_back_that_fails_takes_the_validation_back(self):
        for required in (True, False):
            with self.subTest("required" if required else "not required"):
                board = Board(self)
                before = board.snapshot()
                args = ["TMARK.CFG", "--on-result=exit 3"] + (["--on-result-required"] if required else [])
                caller = RemoteCaller(board.dir, args=args)
                self.addCleanup(caller.close)
                answer_prompts(caller, time.monotonic() + DEADLINE)
                self.assertEqual(caller.wait_exit(), 0)
                stderr = caller.stderr()
                self.assertIsNone(crash_report(stderr))
                self.assertIn(b"the --on-result command exited with code 3", stderr)
                after = board.snapshot()
                if not required:
                    self.assertIn(b"Upgrade Complete", caller.text())
                    self.assertEqual(after["PHONE.DAT"], before["PHONE.DAT"] + phone_record(FIXTURE_NUMBER))
                    continue
                self.assertIn(b"Upgrade Not Made!", caller.text())
                self.assertNotIn(b"Upgrade Complete", caller.text())
                self.assertIn(b"tmark: not validated, the --on-result hand-back exited with code 3", stderr)
                self.assertEqual(after["PHONE.DAT"], before["PHONE.DAT"])
                self.assertEqual(after["SFDOORS.DAT"], before["SFDOORS.DAT"])
                self.assertTrue(after["TMARK.LOG"].endswith(
                    b" Validated=No HandBack=exited with code 3 \r\n"), after["TMARK.LOG"])


if __name__ == "__main__":
    unittest.main()
