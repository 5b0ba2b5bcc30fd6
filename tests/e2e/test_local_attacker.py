"""Another user on the BBS machine, who may write a node's drop directory
(the BBS's group), against the real door and editor: a DOOR.SYS swapped for
a link or another file while the door waits for the PHONE.DAT lock, a
MODUSER.DAT link planted before the call, a door information file linked
by someone else; FIFOs and devices where drop files belong, a drop file of
400 MB, the temporary files a killed run leaves, a kill between the
in-place rewrite's write and its cut, and a PHONE.DAT that is a link to
nowhere. The door and the attacker run as two unprivileged users
(setpriv) of one group; the lock holder is a real process."""

import os
import shutil
import stat
import subprocess
import sys
import time
import unittest

from editor_support import EditorRun
from reliability_support import Board, RemoteCaller, answer_prompts, door_info, door_sys
from tollmark_e2e import build_path, crash_report, dos_lines, make_temp_dir, wait_until

BBS_USER = 1234
ATTACKER = 4242
GROUP = 100  # the BBS's group: the door's user and the attacker are in it
NOBODY = 65534


def as_user(uid, gid):
    return ["setpriv", "--reuid=%d" % uid, "--regid=%d" % gid, "--groups=%d" % GROUP]


DOOR_USER = as_user(NOBODY, NOBODY)
MENU = b" What Is Your Preference "
HERE = os.path.dirname(os.path.abspath(__file__))

# The attacker: holds the lock of PHONE.DAT (reading it is enough), waits
# for the word, does what it was told to DOOR.SYS, then lets the lock go.
LOCK_HOLDER = r"""
import fcntl, os, sys
target, how, victim = sys.argv[1:4]
database = open("PHONE.DAT", "rb")
fcntl.flock(database, fcntl.LOCK_EX)
print("locked", flush=True)
sys.stdin.readline()
swap = target + ".new"
if how == "link":
    os.symlink(victim, swap)
else:
    with open(swap, "wb") as f:
        f.write(open(target, "rb").read())
os.rename(swap, target)
database.close()
print("done", flush=True)
"""


class AttackBoard(Board):
    """A board whose drop directory the BBS user owns and its group may
    write; the door's own files writable by the door's user; a private
    file of the door's user that nobody else may touch."""

    def __init__(self, testcase):
        super().__init__(testcase)
        os.chmod(self.root, 0o755)
        os.chmod(self.dir, 0o777)
        for name in ("PHONE.DAT", "SFDOORS.DAT", "TMARK.CFG"):
            os.chmod(self.path(name), 0o666)
        os.chown(self.drop, BBS_USER, GROUP)
        os.chmod(self.drop, 0o775)
        self.drop_file = os.path.join(self.drop, "DOOR.SYS")
        os.chown(self.drop_file, BBS_USER, GROUP)
        os.chmod(self.drop_file, 0o664)
        private = os.path.join(self.root, "private")
        os.mkdir(private, 0o700)
        os.chown(private, NOBODY, NOBODY)
        self.victim = os.path.join(private, "secret")
        with open(self.victim, "wb") as f:
            f.write(b"the door user's own data\n")
        os.chown(self.victim, NOBODY, NOBODY)
        os.chmod(self.victim, 0o600)

    def victim_untouched(self, test):
        with open(self.victim, "rb") as f:
            test.assertEqual(f.read(), b"the door user's own data\n")
        st = os.stat(self.victim)
        test.assertEqual((st.st_uid, stat.S_IMODE(st.st_mode)), (NOBODY, 0o600))

    def plant(self, uid, name, target):
        """A symbolic link `name` in the drop directory made by `uid`."""
        path = os.path.join(self.drop, name)
        os.symlink(target, path)
        os.lchown(path, uid, GROUP)
        return path


def open_descriptors(pid):
    try:
        return [os.readlink("/proc/%d/fd/%s" % (pid, fd)) for fd in os.listdir("/proc/%d/fd" % pid)]
    except OSError:
        return []


def run_door(testcase, board, args=(), run_as=DOOR_USER, answer=True):
    caller = RemoteCaller(board.dir, args=("TMARK.CFG",) + tuple(args), run_as=run_as)
    testcase.addCleanup(caller.close)
    if answer:
        answer_prompts(caller, time.monotonic() + 60)
    return caller


def finish(testcase, caller):
    code = caller.wait_exit(timeout=30)
    stderr = caller.stderr()
    testcase.assertIsNone(crash_report(stderr), stderr)
    return code, stderr


class SwapWhileTheDoorWaitsTest(unittest.TestCase):
    """--doorsys: the door has read DOOR.SYS and waits for the lock that the
    attacker holds; the attacker swaps DOOR.SYS, then lets the lock go."""

    def swap_during_the_claim(self, swapper, how):
        board = AttackBoard(self)
        phone_before = board.read("PHONE.DAT")
        holder = subprocess.Popen(
            as_user(*swapper) + [sys.executable, "-c", LOCK_HOLDER, board.drop_file, how,
                                 board.victim],
            cwd=board.dir, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.addCleanup(holder.kill)
        self.assertEqual(holder.stdout.readline(), b"locked\n")
        caller = run_door(self, board, ("--doorsys",), answer=False)
        caller.wait_for(MENU)
        caller.send(b"B")
        # The claim's PHONE.DAT is open: DOOR.SYS has been read, and the
        # lock keeps the door from going on.
        phone = os.path.realpath(board.path("PHONE.DAT"))
        wait_until(lambda: phone in open_descriptors(caller.process.pid),
                   what="the door waiting for the PHONE.DAT lock")
        holder.stdin.write(b"swap\n")
        holder.stdin.flush()
        self.assertEqual(holder.stdout.readline(), b"done\n")
        holder.wait(timeout=30)
        answer_prompts(caller, time.monotonic() + 60)
        code, stderr = finish(self, caller)
        board.victim_untouched(self)
        self.assertEqual(board.read("PHONE.DAT"), phone_before, "the claim is taken back")
        self.assertNotIn(b"Validated=Yes", board.read("TMARK.LOG") if os.path.exists(
            board.path("TMARK.LOG")) else b"")
        return board, code, stderr

    def test_table_of_swaps(self):
        cases = [
            # (who swaps, with what, the reason the door gives)
            ("the attacker, a link to the door user's private file", (ATTACKER, ATTACKER), "link",
             b"DOOR.SYS refused, a symbolic link made by another user"),
            ("the attacker, a file of its own", (ATTACKER, ATTACKER), "file",
             b"DOOR.SYS refused, owned by another user"),
            ("the BBS user, a new file", (BBS_USER, GROUP), "file",
             b"DOOR.SYS refused, replaced by another file since it was read"),
        ]
        for name, swapper, how, reason in cases:
            with self.subTest(name):
                board, code, stderr = self.swap_during_the_claim(swapper, how)
                self.assertEqual(code, 5, stderr)
                self.assertIn(reason, stderr)
                self.assertIn(b"Fatal file error 5", stderr)
                if how == "file":
                    with open(board.drop_file, "rb") as f:
                        self.assertEqual(f.read(), door_sys(), "the swapped-in file is not written")

    def test_without_a_swap_the_bbs_users_door_sys_is_upgraded(self):
        board = AttackBoard(self)
        code, stderr = finish(self, run_door(self, board, ("--doorsys",)))
        self.assertEqual(code, 0, stderr)
        with open(board.drop_file, "rb") as f:
            self.assertEqual(f.read().split(b"\r\n")[14], b"20")
        st = os.stat(board.drop_file)
        self.assertEqual((st.st_uid, st.st_gid, stat.S_IMODE(st.st_mode)), (BBS_USER, GROUP, 0o664))


class PlantedLinksTest(unittest.TestCase):
    def test_table_of_planted_links(self):
        def moduser_link(board):
            board.plant(ATTACKER, "MODUSER.DAT", board.victim)
            return ("--moduser",), b"MODUSER.DAT refused, a symbolic link made by another user"

        def moduser_of_another_user(board):
            path = os.path.join(board.drop, "MODUSER.DAT")
            with open(path, "wb") as f:
                f.write(b"\r\n" * 9)
            os.chown(path, ATTACKER, GROUP)
            os.chmod(path, 0o666)
            return ("--moduser",), b"MODUSER.DAT refused, owned by another user"

        def door_info_link_of_another_user(board):
            os.remove(board.path("SFDOORS.DAT"))
            link = board.path("SFDOORS.DAT")
            os.symlink(board.victim, link)
            os.lchown(link, ATTACKER, GROUP)
            return (), b"SFDOORS.DAT refused, a symbolic link made by another user"

        cases = [
            ("MODUSER.DAT linked to the door user's file", moduser_link),
            ("MODUSER.DAT of another user", moduser_of_another_user),
            ("SFDOORS.DAT in the door's directory linked by another user",
             door_info_link_of_another_user),
        ]
        for name, arrange in cases:
            with self.subTest(name):
                board = AttackBoard(self)
                args, reason = arrange(board)
                code, stderr = finish(self, run_door(self, board, args))
                self.assertEqual(code, 5, stderr)
                self.assertIn(reason, stderr)
                board.victim_untouched(self)

    def test_the_sysops_own_link_to_the_door_information_file_still_works(self):
        board = AttackBoard(self)
        node = os.path.join(board.root, "node1")
        os.mkdir(node)
        os.chown(node, BBS_USER, GROUP)
        shutil.move(board.path("SFDOORS.DAT"), os.path.join(node, "SFDOORS.DAT"))
        os.chown(os.path.join(node, "SFDOORS.DAT"), BBS_USER, GROUP)
        os.symlink(os.path.join(node, "SFDOORS.DAT"), board.path("SFDOORS.DAT"))  # root's
        code, stderr = finish(self, run_door(self, board))
        self.assertEqual(code, 0, stderr)
        self.assertTrue(os.path.islink(board.path("SFDOORS.DAT")))
        self.assertEqual(board.read("SFDOORS.DAT").split(b"\r\n")[10], b"20")


class NotARegularFileTest(unittest.TestCase):
    """A FIFO or a device where a drop file or the door information file
    belongs: the door neither hangs in open() nor reads without end."""

    def test_table_of_special_files(self):
        def fifo(path):
            os.remove(path)
            os.mkfifo(path)

        def dev_zero(path):
            os.remove(path)
            os.symlink("/dev/zero", path)

        cases = [
            ("DOOR.SYS as a FIFO", "drop", fifo, 0, b"DOOR.SYS not found!"),
            ("DOOR.SYS a link to /dev/zero", "drop", dev_zero, 0, b"DOOR.SYS not found!"),
            ("SFDOORS.DAT as a FIFO", "door", fifo, 255, b"An error occurred reading SFDOORS.DAT!"),
            ("SFDOORS.DAT a link to /dev/zero", "door", dev_zero, 255,
             b"An error occurred reading SFDOORS.DAT!"),
        ]
        for name, where, make, code, message in cases:
            with self.subTest(name):
                board = Board(self)
                make(os.path.join(board.drop, "DOOR.SYS") if where == "drop"
                     else board.path("SFDOORS.DAT"))
                caller = run_door(self, board, run_as=())
                got, stderr = finish(self, caller)
                self.assertEqual(got, code, stderr)
                self.assertIn(message, stderr)


class HugeDropFileTest(unittest.TestCase):
    def peak_of_a_validation(self, board):
        output = os.path.join(make_temp_dir(self), "peak")
        caller = run_door(self, board, run_as=[sys.executable, os.path.join(HERE, "peak_memory.py"),
                                               output])
        code, stderr = finish(self, caller)
        self.assertEqual(code, 0, stderr)
        self.assertEqual(board.read("SFDOORS.DAT").split(b"\r\n")[10], b"20")
        with open(output) as f:
            return int(f.read())

    def test_400_mb_drop_and_door_information_files_cost_no_memory(self):
        usual = self.peak_of_a_validation(Board(self))
        board = Board(self)
        for path in (os.path.join(board.drop, "DOOR.SYS"), board.path("SFDOORS.DAT")):
            with open(path, "r+b") as f:
                f.truncate(400 << 20)  # sparse: NULs after the real lines
        huge = self.peak_of_a_validation(board)
        self.assertLess(huge, usual + 32 * 1024, "peak %d kB against %d kB" % (huge, usual))


def dead_pid():
    process = subprocess.Popen(["true"])
    process.wait()
    return process.pid


class LeftoverTemporariesTest(unittest.TestCase):
    def plant(self, directory, name, uid, is_directory=False):
        path = os.path.join(directory, name)
        if is_directory:
            os.mkdir(path)
        else:
            with open(path, "wb") as f:
                f.write(b"a caller's data\r\n")
            os.chmod(path, 0o600)
        os.chown(path, uid, uid)
        return name

    def test_the_door_removes_only_a_dead_runs_own_temporary_files(self):
        board = AttackBoard(self)
        dead, alive = dead_pid(), os.getpid()
        removed = [self.plant(board.dir, ".SFDOORS.DAT.%d.0.tmp" % dead, NOBODY),
                   self.plant(board.dir, ".sfdoors.dat.%d.1.tmp" % dead, NOBODY),
                   self.plant(board.drop, ".MODUSER.DAT.%d.0.tmp" % dead, NOBODY)]
        kept = [self.plant(board.dir, ".SFDOORS.DAT.%d.0.tmp" % alive, NOBODY),
                self.plant(board.dir, ".SFDOORS.DAT.%d.2.tmp" % dead, ATTACKER),
                self.plant(board.dir, ".SFDOORS.DAT.%d.3.tmp" % dead, NOBODY, is_directory=True),
                self.plant(board.dir, ".NOTOURS.DAT.%d.0.tmp" % dead, NOBODY),
                self.plant(board.dir, ".SFDOORS.DAT.%d.0.tmp.old" % dead, NOBODY)]
        caller = run_door(self, board, ("--moduser",), answer=False)
        caller.wait_for(MENU)
        caller.send(b"Q")
        code, stderr = finish(self, caller)
        self.assertEqual(code, 0, stderr)
        names = set(os.listdir(board.dir)) | set(os.listdir(board.drop))
        self.assertEqual([n for n in removed if n in names], [])
        self.assertEqual([n for n in kept if n not in names], [])

    def test_the_editor_removes_a_dead_runs_temporary_configuration(self):
        dead, alive = dead_pid(), os.getpid()
        config = dos_lines([b"SF", b"C:\\BBS", b"THE BOARD", b"JOHN DOE", b"0", b"20", b"30"])
        files = {"TMARK.CFG": config, ".TMARK.CFG.%d.0.tmp" % dead: b"half",
                 ".TMARK.CFG.%d.0.tmp" % alive: b"another editor's"}
        run = EditorRun(self, files)
        run.wait_for("[ ] Select - A V D E Q Or Esc ?")
        run.type("q")
        self.assertEqual(run.exit_code(), 0)
        self.assertEqual(run.names(), [".TMARK.CFG.%d.0.tmp" % alive, "PHONE.DAT", "TMARK.CFG"])


def killed_at(syscalls):
    """A prefix that runs the program under strace, killed as it makes the
    first of `syscalls`."""
    return ["strace", "-f", "-qq", "-o", os.devnull, "-e", "trace=" + syscalls,
            "-e", "inject=%s:signal=SIGKILL" % syscalls]


class KilledDuringTheReplacementTest(unittest.TestCase):
    """The door killed at the one step of a replacement that a kill can
    split: the rename of the new file over the old one, and the cut of a
    file rewritten in place (a door information file of the BBS user in a
    directory the door may not create files in)."""

    def board(self):
        board = Board(self)
        lines = door_info().split(b"\r\n")
        lines[15] = b"9" * 300  # line 16: the rewrite's text is shorter
        board.write("SFDOORS.DAT", b"\r\n".join(lines))
        for path in (board.root, board.drop):
            os.chmod(path, 0o755)
        os.chmod(board.dir, 0o755)  # root's: no new file beside the old one
        for name in ("PHONE.DAT", "SFDOORS.DAT", "TMARK.CFG"):
            os.chmod(board.path(name), 0o666)
        board.write("TMARK.LOG", b"")
        os.chmod(board.path("TMARK.LOG"), 0o666)
        return board

    def test_a_kill_at_the_cut_leaves_a_file_read_as_the_new_one(self):
        upgraded_board = self.board()
        code, stderr = finish(self, run_door(self, upgraded_board, run_as=as_user(NOBODY, NOBODY)))
        self.assertEqual(code, 0, stderr)
        upgraded = upgraded_board.read("SFDOORS.DAT")

        board = self.board()
        old = board.read("SFDOORS.DAT")
        caller = run_door(self, board, run_as=killed_at("ftruncate") + as_user(NOBODY, NOBODY))
        caller.wait_exit(timeout=30)
        torn = board.read("SFDOORS.DAT")
        self.assertEqual(torn, upgraded + b"\x1a" + old[len(upgraded) + 1:])
        self.assertEqual(torn.split(b"\x1a")[0], upgraded)

    def test_a_kill_at_the_rename_leaves_a_file_no_more_open_which_the_next_start_removes(self):
        board = Board(self)
        os.chown(board.path("SFDOORS.DAT"), BBS_USER, GROUP)
        os.chmod(board.path("SFDOORS.DAT"), 0o640)
        before = board.read("SFDOORS.DAT")
        caller = run_door(self, board, run_as=killed_at("rename,renameat,renameat2"))
        caller.wait_exit(timeout=30)
        self.assertEqual(board.read("SFDOORS.DAT"), before)
        leftovers = [n for n in os.listdir(board.dir) if n.startswith(".SFDOORS.DAT.")]
        self.assertEqual(len(leftovers), 1, os.listdir(board.dir))
        # The caller's data, no more open than the file it was to replace.
        st = os.stat(board.path(leftovers[0]))
        self.assertEqual((st.st_uid, st.st_gid, stat.S_IMODE(st.st_mode)), (BBS_USER, GROUP, 0o640))

        # The next door here (the number is claimed by now: it is in use).
        code, stderr = finish(self, run_door(self, board, run_as=()))
        self.assertEqual(code, 0, stderr)
        self.assertFalse(os.path.exists(board.path(leftovers[0])))


class LinkToNowhereTest(unittest.TestCase):
    CONFIG = dos_lines([b"SF", b"C:\\BBS", b"THE BOARD", b"JOHN DOE", b"0", b"20", b"30"])

    def editor_with_link(self, target, owner=0):
        directory = make_temp_dir(self, prefix="tmarkcfg-link-")
        os.mkdir(os.path.join(directory, "shared"))
        with open(os.path.join(directory, "TMARK.CFG"), "wb") as f:
            f.write(self.CONFIG)
        os.symlink(target, os.path.join(directory, "PHONE.DAT"))
        os.lchown(os.path.join(directory, "PHONE.DAT"), owner, owner)
        return EditorRun(self, directory=directory)

    def test_the_target_is_made_where_its_directory_is(self):
        run = self.editor_with_link("shared/PHONE.DAT")
        run.wait_for("[ ] Select - A V D E Q Or Esc ?")
        run.type("q")
        self.assertEqual(run.exit_code(), 0)
        self.assertTrue(os.path.islink(run.path("PHONE.DAT")))
        self.assertEqual(run.read("shared/PHONE.DAT"), b"\x0c000-000-0000")

    def test_a_link_into_no_directory_or_of_another_user_is_a_fatal_file_error(self):
        for name, target, owner, code in (("no such directory", "missing/PHONE.DAT", 0, 3),
                                          ("another user's link", "shared/PHONE.DAT", ATTACKER, 5)):
            with self.subTest(name):
                run = self.editor_with_link(target, owner)
                self.assertEqual(run.exit_code(), code)
                self.assertIn("Fatal file error %d" % code, "\n".join(run.rows()))
                self.assertFalse(os.path.exists(run.path("shared/PHONE.DAT")))


if __name__ == "__main__":
    unittest.main()
