"""The BBS's files as real setups leave them: a door run as another user
than the one that owns the door information file or the drop file, a door
directory the door may not create files in, a hard-linked door information
file, and a door killed while it rewrites the file. The door keeps the
file's owner, group, mode and links, reads a drop file it may only read,
and never leaves a temporary file behind."""

import os
import random
import signal
import stat
import time
import unittest

from reliability_support import Board, RemoteCaller, answer_prompts
from tollmark_e2e import crash_report

# The door as an unprivileged user, as a BBS running its doors as its own
# user does; `groups` are its supplementary groups.
def as_nobody(*groups):
    group_option = "--groups=" + ",".join(str(g) for g in groups) if groups else "--clear-groups"
    return ["setpriv", "--reuid=nobody", "--regid=nogroup", group_option]


BBS_USER = 1234
BBS_GROUP = 100
# The progress screen's first block: the rewrite of the door information
# file has begun.
FIRST_BLOCK = b"\x1b[8;33H\xdb"


def line(data, number):
    return data.split(b"\r\n")[number - 1]


class PermissionBoard(Board):
    """A board whose directories everyone may enter; each case then sets
    the owners and modes of its own."""

    def __init__(self, testcase):
        super().__init__(testcase)
        for directory in (self.root, self.dir, self.drop):
            os.chmod(directory, 0o755)

    def own(self, path, uid, gid, mode):
        os.chown(path, uid, gid)
        os.chmod(path, mode)

    def door_files_writable(self):
        """The door's own files and directory as a door run by anybody
        needs them."""
        os.chmod(self.dir, 0o777)
        for name in ("PHONE.DAT", "SFDOORS.DAT", "TMARK.CFG"):
            os.chmod(self.path(name), 0o666)

    def leftovers(self):
        """Names in the door directory that the board did not put there."""
        expected = {"TMARK.CFG", "PHONE.DAT", "SFDOORS.DAT", "TMARK.LOG"}
        return sorted(set(os.listdir(self.dir)) - expected)


class DoorRun:
    def __init__(self, testcase, board, run_as=()):
        self.caller = RemoteCaller(board.dir, run_as=run_as)
        testcase.addCleanup(self.caller.close)

    def validate(self, timeout=45):
        answer_prompts(self.caller, time.monotonic() + timeout)
        code = self.caller.wait_exit(timeout=15)
        stderr = self.caller.stderr()
        assert crash_report(stderr) is None, crash_report(stderr)
        return code, stderr


class PermissionSetupsTest(unittest.TestCase):
    def run_case(self, arrange, run_as, expect):
        board = PermissionBoard(self)
        arrange(board)
        before = board.read("SFDOORS.DAT")
        code, stderr = DoorRun(self, board, run_as).validate()
        expect(board, code, stderr, before)
        self.assertEqual(board.leftovers(), [])

    def assert_upgraded(self, board, code, stderr):
        self.assertEqual(code, 0, stderr)
        self.assertEqual(line(board.read("SFDOORS.DAT"), 11), b"20")
        self.assertIn(b"Validated=Yes", board.read("TMARK.LOG"))

    def assert_attributes(self, path, uid, gid, mode, links=1):
        st = os.stat(path)
        self.assertEqual((st.st_uid, st.st_gid, stat.S_IMODE(st.st_mode), st.st_nlink),
                         (uid, gid, mode, links))

    def test_table_of_permission_setups(self):
        def bbs_owns_door_info(board):
            board.door_files_writable()
            board.own(board.path("SFDOORS.DAT"), BBS_USER, BBS_GROUP, 0o664)

        def owner_kept(board, code, stderr, before):
            self.assert_upgraded(board, code, stderr)
            self.assert_attributes(board.path("SFDOORS.DAT"), BBS_USER, BBS_GROUP, 0o664)

        def closed_directory(board):
            board.door_files_writable()
            board.write("TMARK.LOG", b"")
            os.chmod(board.path("TMARK.LOG"), 0o666)
            os.chmod(board.dir, 0o755)  # root's: the door may create nothing here

        def rewritten_in_place(board, code, stderr, before):
            self.assert_upgraded(board, code, stderr)
            self.assert_attributes(board.path("SFDOORS.DAT"), 0, 0, 0o666)

        def read_only_door_info(board):
            board.door_files_writable()
            os.chmod(board.path("SFDOORS.DAT"), 0o644)

        def fatal_and_unchanged(board, code, stderr, before):
            self.assertEqual(code, 5, stderr)
            self.assertIn(b"Fatal file error 5", stderr)
            self.assertEqual(board.read("SFDOORS.DAT"), before)

        def drop_file_of_the_bbs_user(board):
            board.door_files_writable()
            board.own(os.path.join(board.drop, "DOOR.SYS"), BBS_USER, BBS_USER, 0o644)

        def unreadable_drop_file(board):
            board.door_files_writable()
            board.own(os.path.join(board.drop, "DOOR.SYS"), BBS_USER, BBS_USER, 0o600)

        def drop_file_not_found(board, code, stderr, before):
            self.assertEqual(code, 0, stderr)
            self.assertIn(b"DOOR.SYS not found!", stderr)
            self.assertEqual(board.read("SFDOORS.DAT"), before)

        def root_keeps_the_bbs_owner(board):
            board.own(board.path("SFDOORS.DAT"), BBS_USER, BBS_GROUP, 0o640)

        def owner_kept_by_root(board, code, stderr, before):
            self.assert_upgraded(board, code, stderr)
            self.assert_attributes(board.path("SFDOORS.DAT"), BBS_USER, BBS_GROUP, 0o640)

        cases = [
            ("door information file of the BBS user, door in its group", bbs_owns_door_info,
             as_nobody(BBS_GROUP), owner_kept),
            ("door directory the door may not create files in", closed_directory, as_nobody(),
             rewritten_in_place),
            ("read-only door information file", read_only_door_info, as_nobody(),
             fatal_and_unchanged),
            ("0644 drop file of the BBS user", drop_file_of_the_bbs_user, as_nobody(),
             lambda board, code, stderr, before: self.assert_upgraded(board, code, stderr)),
            ("0600 drop file of the BBS user", unreadable_drop_file, as_nobody(),
             drop_file_not_found),
            ("door run as root", root_keeps_the_bbs_owner, (), owner_kept_by_root),
        ]
        for name, arrange, run_as, expect in cases:
            with self.subTest(name):
                self.run_case(arrange, run_as, expect)

    def test_a_hard_linked_door_information_file_is_upgraded_under_both_names(self):
        board = PermissionBoard(self)
        bbs_name = os.path.join(board.drop, "NODE1.SF")
        os.link(board.path("SFDOORS.DAT"), bbs_name)
        code, stderr = DoorRun(self, board).validate()
        self.assert_upgraded(board, code, stderr)
        with open(bbs_name, "rb") as f:
            self.assertEqual(f.read(), board.read("SFDOORS.DAT"))
        self.assertEqual(os.stat(bbs_name).st_nlink, 2)
        self.assertEqual(board.leftovers(), [])


class KilledDuringTheRewriteTest(unittest.TestCase):
    def restore(self, board, files):
        for name in os.listdir(board.dir):
            os.remove(board.path(name))
        for name, data in files.items():
            board.write(name, data)

    def test_kill_9_leaves_the_file_old_or_new_and_no_temporary(self):
        board = PermissionBoard(self)
        start = board.snapshot()
        code, stderr = DoorRun(self, board).validate()
        self.assertEqual(code, 0, stderr)
        upgraded = board.read("SFDOORS.DAT")
        for round_number in range(12):
            with self.subTest(round=round_number):
                self.restore(board, start)
                caller = RemoteCaller(board.dir)
                self.addCleanup(caller.close)
                caller.send(b"B")
                caller.wait_for(FIRST_BLOCK, timeout=30)
                # Somewhere within the 39 blocks of about a second.
                time.sleep(random.uniform(0.0, 1.0))
                caller.signal(signal.SIGKILL)
                caller.process.wait(timeout=15)
                self.assertIn(board.read("SFDOORS.DAT"), (start["SFDOORS.DAT"], upgraded))
                self.assertEqual(board.leftovers(), [])


if __name__ == "__main__":
    unittest.main()
