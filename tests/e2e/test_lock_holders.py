"""Another program holding the lock of PHONE.DAT or TMARK.LOG (a real
process with a real flock, as any local user who may read the files can
take one): the door waits as its other waits do (a hang-up or SIGTERM ends
it at once, and it uses no processor meanwhile), goes on once the lock is
let go, and a door killed (SIGKILL) between its claim and its upgrade
(held there by a required hand-back that does not end) leaves a claim that
the editor lists as unfinished and the next validation of the number takes
over. The editor says it waits and is left with Esc.
The 30-second bound itself is held by the unit tests on the virtual clock."""

import os
import signal
import subprocess
import sys
import time
import unittest

from editor_support import EditorRun
from reliability_support import FIXTURE_NUMBER, Board, RemoteCaller, answer_prompts
from tollmark_e2e import (ProcessEnd, assert_ends_within_allowance, crash_report, phone_file,
                          phone_record, wait_until)

PROGRESS = b"Progress Indicator - "
UPGRADE_DONE = b"Upgrade Complete"
HOLDER = """
import fcntl, sys, time
f = open(sys.argv[1], "rb")
fcntl.flock(f, fcntl.LOCK_EX)
print("held", flush=True)
sys.stdin.read()
"""


class LockHolder:
    """A process of its own holding the exclusive flock of `path` until
    `release`."""

    def __init__(self, testcase, path):
        self.process = subprocess.Popen([sys.executable, "-c", HOLDER, path],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        testcase.addCleanup(self.release)
        self.assert_line = self.process.stdout.readline()
        testcase.assertEqual(self.assert_line, b"held\n")

    def release(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            self.process.wait(timeout=10)


def cpu_seconds(pid):
    """User and system time of a process, from /proc."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def unfinished_record(number):
    return bytes([0x80 | len(number)]) + phone_record(number)[1:]


class DoorLockWaitTest(unittest.TestCase):
    def waiting_door(self, locked):
        """A door whose caller chose B while another process holds the
        lock of `locked`; returned once it waits for it."""
        board = Board(self)
        if not os.path.exists(board.path(locked)):
            board.write(locked, b"")
        before = board.snapshot()
        holder = LockHolder(self, board.path(locked))
        caller = RemoteCaller(board.dir)
        self.addCleanup(caller.close)
        caller.wait_for(b" What Is Your Preference ")
        caller.send(b"B")
        caller.wait_for(PROGRESS)
        return board, before, holder, caller

    def test_the_door_waits_without_the_processor_and_goes_on_when_the_lock_is_let_go(self):
        for locked in ("PHONE.DAT", "TMARK.LOG"):
            with self.subTest(locked):
                board, before, holder, caller = self.waiting_door(locked)
                start = cpu_seconds(caller.process.pid)
                time.sleep(1.5)
                self.assertIsNone(caller.process.poll())
                self.assertNotIn(UPGRADE_DONE, caller.text())
                self.assertLess(cpu_seconds(caller.process.pid) - start, 0.3)
                holder.release()
                answer_prompts(caller, time.monotonic() + 30)
                self.assertEqual(caller.wait_exit(), 0)
                self.assertIn(UPGRADE_DONE, caller.text())
                self.assertIsNone(crash_report(caller.stderr()))
                self.assertEqual(board.read("PHONE.DAT"),
                                 before["PHONE.DAT"] + phone_record(FIXTURE_NUMBER))
                self.assertIn(b"Validated=Yes NewSec=20 \r\n", board.read("TMARK.LOG"))

    def test_a_hang_up_or_sigterm_during_the_wait_ends_the_door_at_once(self):
        for how in ("hang-up", "SIGTERM"):
            with self.subTest(how):
                board, before, holder, caller = self.waiting_door("PHONE.DAT")
                end = ProcessEnd(caller.process.pid)
                started = time.monotonic()
                if how == "hang-up":
                    caller.hang_up()
                else:
                    caller.signal(signal.SIGTERM)
                assert_ends_within_allowance(self, end, started, "waiting for the lock: " + how)
                self.assertEqual(caller.process.wait(timeout=10), 0)
                self.assertIsNone(crash_report(caller.stderr()))
                after = board.snapshot()
                self.assertEqual(after.pop("TMARK.LOG", b""), b"")
                before.pop("TMARK.LOG", None)
                self.assertEqual(after, before)

    def test_a_door_killed_between_its_claim_and_its_upgrade_leaves_a_claim_the_next_one_takes_over(self):
        # A required hand-back that does not end holds the door in the
        # window between its claim and its upgrade.
        board = Board(self)
        before = board.snapshot()
        pid_file = board.path("HANDBACK.PID")
        caller = RemoteCaller(board.dir, args=["TMARK.CFG", "--on-result-required",
                                               "--on-result=echo $$ >HANDBACK.PID; exec sleep 60"])
        self.addCleanup(caller.close)
        caller.wait_for(b" What Is Your Preference ")
        caller.send(b"B")
        claimed = before["PHONE.DAT"] + unfinished_record(FIXTURE_NUMBER)
        wait_until(lambda: os.path.exists(pid_file) and os.path.getsize(pid_file) > 0,
                   what="the hand-back started")
        with open(pid_file) as f:
            hand_back = int(f.read())
        self.addCleanup(lambda: os.path.exists("/proc/%d" % hand_back) and os.kill(hand_back, signal.SIGKILL))
        os.remove(pid_file)
        self.assertEqual(board.read("PHONE.DAT"), claimed)
        caller.signal(signal.SIGKILL)
        caller.process.wait(timeout=10)
        os.kill(hand_back, signal.SIGKILL)
        self.assertEqual(board.read("PHONE.DAT"), claimed)
        # The door information file as the steps before the kill left it.
        self.assertEqual(board.read("SFDOORS.DAT").split(b"\r\n")[10], b"20")
        self.assertTrue(board.read("TMARK.LOG").endswith(b"Validated=Yes NewSec=20 \r\n"))

        # The editor tells it apart.
        editor = EditorRun(self, directory=board.dir)
        editor.wait_for("[ ] Select - A V D E Q Or Esc ?")
        editor.type("v")
        editor.wait_for("%d) %s (unfinished claim)" % (len(claimed) // 13, FIXTURE_NUMBER.decode()))
        editor.type("\r")
        editor.wait_for("[ ] Select - A V D E Q Or Esc ?")
        editor.type("q")
        self.assertEqual(editor.exit_code(), 0)

        # The caller's next call validates, on the same record.
        again = RemoteCaller(board.dir)
        self.addCleanup(again.close)
        answer_prompts(again, time.monotonic() + 30)
        self.assertEqual(again.wait_exit(), 0)
        self.assertIn(UPGRADE_DONE, again.text())
        self.assertIn(b"was a claim left unfinished by a door that ended", again.stderr())
        self.assertEqual(board.read("PHONE.DAT"), before["PHONE.DAT"] + phone_record(FIXTURE_NUMBER))
        self.assertEqual(board.read("TMARK.LOG").count(b"Validated=Yes NewSec=20 \r\n"), 2)


class EditorLockWaitTest(unittest.TestCase):
    def test_the_editor_says_it_waits_and_is_left_with_esc(self):
        number = "415-555-0123"
        for leave in (True, False):
            with self.subTest("left with Esc" if leave else "the lock let go"):
                run = EditorRun(self, {"TMARK.CFG": b"SF\r\nC:\\BBS\r\nB\r\nS\r\n0\r\n20\r\n30\r\n",
                                       "PHONE.DAT": phone_file(["212-555-0100"])})
                run.wait_for("[ ] Select - A V D E Q Or Esc ?")
                holder = LockHolder(self, run.path("PHONE.DAT"))
                run.type("a")
                run.wait_for("Enter Phone Number To Add [ESC Quits]: ")
                run.type(number.replace("-", ""))
                run.wait_for("Is This Correct [Y/n]? ")
                run.type("y")
                run.wait_for("Waiting For Another Program Using PHONE.DAT... [Esc Quits]")
                if leave:
                    run.key("Escape")
                    run.wait_for("[ ] Select - A V D E Q Or Esc ?")
                    holder.release()
                    self.assertEqual(run.read("PHONE.DAT"), phone_file(["212-555-0100"]))
                else:
                    holder.release()
                    run.wait_for("2) " + number)
                    self.assertEqual(run.read("PHONE.DAT"), phone_file(["212-555-0100", number]))
                    run.key("Escape")
                    run.wait_for("[ ] Select - A V D E Q Or Esc ?")
                run.type("q")
                self.assertEqual(run.exit_code(), 0)


if __name__ == "__main__":
    unittest.main()
