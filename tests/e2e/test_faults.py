"""Faults during a validation: a hang-up signal, a termination signal and a
dropped connection at every stage, and a full disk while the door
information file is rewritten or the log appended. The door must end
through its exit handler with its exit code, and every file must be either
what it was or what it becomes, whole."""

import os
import shutil
import signal
import subprocess
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

from reliability_support import Board, RemoteCaller, answer_prompts
from tollmark_e2e import (FIXTURE_NUMBER, ProcessEnd, assert_ends_within_allowance, crash_report,
                          fixture_path, make_temp_dir, phone_record)

RULES_DEADLINE = 90.0
COLOUR_RESET = b"\x1b[0;37;40m"

# Stage: what the caller has received when the fault strikes, whether the
# stage needs Rules.Dat, and the prompts answered before it.
STAGES = {
    "menu": (b" What Is Your Preference ", False),
    "rules": (b"Waiting \x1b[0;1;37;40m20", True),
    "countdown": (b"Waiting \x1b[0;1;37;40m10", True),
    "question": (b"Do You Agree To Abide By These Rules [Y/n]? ", True),
    "progress": (b"\x1b[8;33H\xdb", False),
    "press-Enter": (b"Upgrade Complete", False),
}
FAULTS = ("SIGHUP", "SIGTERM", "hang-up")


def prompts_before(stage):
    """The answers the caller gives on the way to `stage`."""
    answers = {"menu": (), "rules": (b"B",), "countdown": (b"B",), "question": (b"B", b"\r"),
               "progress": (b"B",), "press-Enter": (b"B",)}
    return answers[stage]


def run_fault(stage, fault, root):
    """Returns a failure text, or None."""
    mark, with_rules = STAGES[stage]
    board = Board(root=root)
    test = unittest.TestCase()
    try:
        if with_rules:
            shutil.copy(fixture_path("validation", "Rules.Dat"), board.path("Rules.Dat"))
        before = board.snapshot()
        caller = RemoteCaller(board.dir)
        try:
            start = 0
            prompts = {b"B": b" What Is Your Preference ", b"\r": b"<ENTER> To Continue"}
            for answer in prompts_before(stage):
                start = caller.wait_for(prompts[answer], timeout=RULES_DEADLINE, start=start)
                caller.send(answer)
            at = caller.wait_for(mark, timeout=RULES_DEADLINE, start=start)
            end = ProcessEnd(caller.process.pid)
            struck = time.monotonic()
            if fault == "hang-up":
                # Every wait watches the line: nobody needs to tell the door.
                caller.hang_up()
            else:
                caller.signal(getattr(signal, fault))
            assert_ends_within_allowance(test, end, struck, "%s at %s" % (fault, stage))
            code = caller.wait_exit(timeout=30)
            stderr = caller.stderr()
            test.assertIsNone(crash_report(stderr), stderr)
            test.assertEqual(code, 0, stderr)
            if fault == "SIGTERM":
                # The exit handler's last word to the caller: the colour reset.
                test.assertTrue(caller.text()[at:].endswith(COLOUR_RESET),
                                caller.text()[at:][-200:])
            after = board.snapshot()
            test.assertEqual(after["TMARK.CFG"], before["TMARK.CFG"])
            new_phone = before["PHONE.DAT"] + phone_record(FIXTURE_NUMBER)
            info = after["SFDOORS.DAT"]
            upgraded = info != before["SFDOORS.DAT"]
            if upgraded:
                rows = info.split(b"\r\n")
                test.assertEqual((len(rows), rows[-1], rows[10], rows[15]), (40, b"", b"20", b"1800"))
            if stage in ("menu", "rules", "countdown", "question"):
                test.assertEqual(after, before)
            elif stage == "progress" and not upgraded:
                # Ended during the rewrite: the number claimed for it went back.
                test.assertEqual(after, before)
            else:
                # The number, the upgrade and the log line, together: the
                # validation is complete before the door asks for more.
                test.assertTrue(upgraded)
                test.assertEqual(after["PHONE.DAT"], new_phone)
                test.assertEqual(after.get("TMARK.LOG", b"").count(b"Validated=Yes"), 1)
            test.assertEqual([n for n in os.listdir(board.dir) if n.endswith(".tmp")], [])
        finally:
            caller.close()
        return None
    except AssertionError as error:
        return "%s at %s: %s" % (fault, stage, str(error)[:1500])
    finally:
        shutil.rmtree(root, True)


class SignalsAndHangUpTest(unittest.TestCase):
    def test_every_fault_at_every_stage(self):
        base = make_temp_dir(self, prefix="tollmark-faults-")
        runs = [(stage, fault) for stage in STAGES for fault in FAULTS]
        roots = [os.path.join(base, "run%02d" % i) for i in range(len(runs))]
        # Side by side: the rules stages each wait out part of the countdown.
        with ThreadPoolExecutor(max_workers=9) as pool:
            failures = [f for f in pool.map(lambda r: run_fault(*r[0], r[1]), zip(runs, roots)) if f]
        print("\nfaults: %d stages x %d faults = %d runs, %d failed"
              % (len(STAGES), len(FAULTS), len(runs), len(failures)))
        self.assertEqual(failures, [], "\n\n".join(failures))


def mount_small_disk(testcase):
    """A 64 KiB tmpfs of our own; None when this machine does not allow it."""
    point = make_temp_dir(testcase, prefix="tollmark-full-disk-")
    result = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", point],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if result.returncode != 0:
        return None, result.stdout.decode(errors="replace").strip()
    testcase.addCleanup(subprocess.run, ["umount", "-l", point])
    return point, None


def fill(directory, leave_bytes=0):
    """Fills the file system of `directory`; then frees `leave_bytes` (in
    whole pages) again."""
    filler = os.path.join(directory, "filler")
    fd = os.open(filler, os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
    try:
        while os.write(fd, b"\0" * 4096) > 0:
            pass
    except OSError:
        pass  # full
    finally:
        os.close(fd)
    if leave_bytes:
        size = os.path.getsize(filler)
        os.truncate(filler, max(0, size - leave_bytes))


class FullDiskTest(unittest.TestCase):
    def board_on_small_disk(self):
        point, why = mount_small_disk(self)
        if point is None:
            self.skipTest("cannot mount a small tmpfs here (%s); the injected write failures "
                          "of the unit tests cover this" % why)
        return Board(root=point)

    def run_door(self, board):
        caller = RemoteCaller(board.dir)
        self.addCleanup(caller.close)
        answer_prompts(caller, time.monotonic() + 45)
        code = caller.wait_exit(timeout=15)
        stderr = caller.stderr()
        self.assertIsNone(crash_report(stderr))
        return code, stderr, caller

    def test_full_disk_during_the_rewrite(self):
        board = self.board_on_small_disk()
        before = board.snapshot()
        fill(board.root)
        code, stderr, caller = self.run_door(board)
        self.assertEqual(code, 101, stderr)
        self.assertIn(b"Fatal file error 101", stderr)
        after = board.snapshot()
        # The log is opened for its line before anything is written, so it
        # is there, empty; nothing else changed.
        self.assertEqual(after.pop("TMARK.LOG", b""), b"")
        self.assertEqual(after, before)
        self.assertEqual([n for n in os.listdir(board.dir) if n.startswith(".SFDOORS")], [])

    def test_full_disk_during_the_log_append(self):
        board = self.board_on_small_disk()
        # The log ends 6 bytes short of a page: the line's first bytes fit,
        # the rest finds the disk full.
        board.write("TMARK.LOG", b"x" * 4088 + b"\r\n" * 1)
        # A second name makes the rewrite of the door information file one
        # in place, in the page it has; the log line is written before it,
        # and the full disk stops the log's next page.
        backup = os.path.join(board.root, "SFDOORS.BAK")
        os.link(board.path("SFDOORS.DAT"), backup)
        before = board.snapshot()
        fill(board.root)
        code, stderr, caller = self.run_door(board)
        self.assertEqual(code, 101, stderr)
        self.assertIn(b"Fatal file error 101", stderr)
        after = board.snapshot()
        # A log that cannot take the line leaves no validation behind: the
        # claim is given back and the door information file never touched.
        self.assertEqual(after, before)
        with open(backup, "rb") as f:
            self.assertEqual(f.read(), after["SFDOORS.DAT"])


if __name__ == "__main__":
    unittest.main()
