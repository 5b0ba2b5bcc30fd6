"""--diagnostics and --headless on the real door: every line for the sysop
(start-up errors, the trace of each call, what --on-result's command
writes) in a file the sysop names, appended, made 0640 when missing, and
never through a symbolic link or into a FIFO; and a door told it is
headless leaves the terminal a BBS gives it alone, as under ENiGMA's socket
mode, where that terminal is read by nobody."""

import fcntl
import os
import pty
import re
import socket
import stat
import subprocess
import termios
import threading
import unittest

from bbs_support import BbsCall
from reliability_support import Board
from tollmark_e2e import DEFAULT_TIMEOUT, build_path, exit_code_of, private_system_log, stop_process

AS_NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
CALLER = "Marcus Wendt, phone 555-246-8100, node 1"
STAMP = r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d tmark\[\d+\]: "
BLOCK = "\u25a0"


def read_lines(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8").splitlines()


class DiagnosticsFileTest(unittest.TestCase):
    def run_door(self, board, play, *options, prefix=()):
        """The door on a socket as a BBS hands one over, `play` the caller;
        its exit status and standard error."""
        call = BbsCall(self, board.dir, "socket", lambda call: list(prefix) + [
            "/usr/bin/env", "TMARK_COM1=fd:%d" % call.handle, build_path("tmark"), "TMARK.CFG"]
            + list(options))
        play(call)
        code = call.wait_exit()
        return code, call.stderr().decode("utf-8")

    def assert_stamped(self, lines, expected):
        self.assertEqual(len(lines), len(expected), lines)
        for line, text in zip(lines, expected):
            self.assertRegex(line, "^" + STAMP + re.escape(text) + "$")

    def open_board(self):
        """A board an unprivileged user may use and add files to."""
        board = Board(self)
        os.chmod(board.root, 0o755)
        os.chmod(board.dir, 0o777)
        for name in os.listdir(board.dir):
            os.chmod(board.path(name), 0o666)
        return board

    def test_every_line_for_the_sysop_goes_to_the_file(self):
        board = self.open_board()
        log = board.path("tmark-diagnostics.log")
        quits = lambda call: call.answer(b" What Is Your Preference ", b"q")
        said = "--on-result=echo said $TMARK_OUTCOME; echo and failed >&2; exit 3"
        # Run as another user, with no umask: the file is made 0640 all the same.
        code, stderr = self.run_door(board, quits, "--diagnostics=" + log, said,
                                     prefix=AS_NOBODY + ["/bin/sh", "-c", 'umask 0; exec "$@"', "sh"])
        self.assertEqual((code, stderr), (0, ""), "nothing on standard error")
        status = os.stat(log)
        self.assertEqual(stat.S_IMODE(status.st_mode), 0o640)
        self.assertEqual(status.st_uid, int(subprocess.check_output(["id", "-u", "nobody"])))
        self.assert_stamped(read_lines(log), [
            "tmark: quit at the menu: " + CALLER,
            "said quit",
            "and failed",
            "tmark: the --on-result command exited with code 3: " + said[len("--on-result="):],
        ])

        # The next call appends; a start-up error goes there too.
        code, stderr = self.run_door(board, lambda call: None, "--colour=red",
                                     "--diagnostics=" + log)
        self.assertEqual((code, stderr), (0, ""))
        lines = read_lines(log)
        self.assertEqual(len(lines), 5, lines)
        self.assert_stamped(lines[4:], [BLOCK + " ERROR: Unknown option '--colour=red'!"])

    def test_a_link_or_a_fifo_in_the_files_place_is_refused(self):
        """Another local user who may write the door's directory plants a
        symbolic link to a file of the door's user, or a FIFO: the door
        opens neither, says why where it would have without the option, and
        ends as at any start-up error."""
        board = self.open_board()
        victim = board.path("victim")
        with open(victim, "wb") as f:
            f.write(b"the door user's own\n")
        os.chmod(victim, 0o600)
        subprocess.check_call(["chown", "nobody:nogroup", victim])

        def link(path):
            os.symlink(victim, path)

        def dangling(path):
            os.symlink(board.path("nowhere"), path)

        def fifo(path):
            os.mkfifo(path)
            os.chmod(path, 0o666)  # anyone may open it

        for plant, why in ((link, "it is a symbolic link"), (dangling, "it is a symbolic link"),
                           (fifo, "it is not a regular file")):
            with self.subTest(plant.__name__):
                log = board.path("diag-" + plant.__name__)
                plant(log)
                code, stderr = self.run_door(board, lambda call: None, "--diagnostics=" + log,
                                             prefix=AS_NOBODY)
                self.assertEqual(code, 0)
                self.assertEqual(stderr, "%s ERROR: Unable to open the diagnostics file '%s' (%s)!\n"
                                 % (BLOCK, log, why))
                self.assertTrue(os.path.islink(log) or stat.S_ISFIFO(os.lstat(log).st_mode))
                self.assertFalse(os.path.exists(board.path("nowhere")))
                with open(victim, "rb") as f:
                    self.assertEqual(f.read(), b"the door user's own\n")

    def test_the_system_log_takes_them_when_asked(self):
        """Standard error is no caller's line here, and the lines still go to
        the system log: a socket of this test's standing at /dev/log for the
        door alone (a mount namespace of its own)."""
        board = Board(self)
        log, own_dev = private_system_log(self)
        code, stderr = self.run_door(board, lambda call: call.answer(
            b" What Is Your Preference ", b"q"), "--diagnostics=syslog", prefix=own_dev)
        self.assertEqual((code, stderr), (0, ""))
        self.assertRegex(log.recv(4096).decode("utf-8"),
                         r"^<\d+>.* tmark\[\d+\]: tmark: quit at the menu: %s$" % CALLER)

    def test_check_names_the_diagnostics_place(self):
        board = Board(self)
        env = dict(os.environ, TMARK_COM1="stdio")

        def check(*options):
            result = subprocess.run([build_path("tmark"), "--check", "TMARK.CFG"] + list(options),
                                    cwd=board.dir, env=env, capture_output=True, timeout=60,
                                    stdin=subprocess.DEVNULL)
            return result.stdout.decode("utf-8").splitlines(), result.returncode

        log = board.path("diag.log")
        lines, code = check("--diagnostics=" + log, "--headless")
        self.assertEqual(code, 0, lines)
        self.assertIn("diagnostics file %s: every line for the sysop appended to it" % log, lines)
        self.assertIn("--headless: no terminal is taken for the sysop's console", lines)
        self.assertFalse(os.path.exists(log), "a check makes nothing")
        lines, code = check("--diagnostics=syslog")
        self.assertIn("diagnostics: every line for the sysop to the system log (ident tmark)", lines)
        os.symlink(board.path("TMARK.LOG"), log)
        lines, code = check("--diagnostics=" + log)
        self.assertEqual(code, 1, lines)
        self.assertIn("diagnostics file %s -- NOT USABLE: cannot be appended to (it is a symbolic "
                      "link); the door would stop with that start-up error" % log, lines)


class HeadlessTest(unittest.TestCase):
    """The door's standard input, output and error and its controlling
    terminal are a pseudo-terminal of the BBS's, the caller on a socket:
    ENiGMA's socket mode."""

    def run_on_a_bbs_terminal(self, term, *options):
        board = Board(self)
        master, slave = pty.openpty()
        caller, door_end = socket.socketpair()
        self.addCleanup(caller.close)
        shown = bytearray()

        def drain():
            while True:
                try:
                    data = os.read(master, 65536)
                except OSError:
                    return
                if not data:
                    return
                shown.extend(data)

        env = dict(os.environ, TERM=term, TMARK_COM1="fd:%d" % door_end.fileno())
        process = subprocess.Popen(
            [build_path("tmark"), "TMARK.CFG"] + list(options), cwd=board.dir, env=env,
            stdin=slave, stdout=slave, stderr=slave, pass_fds=(door_end.fileno(),),
            start_new_session=True,
            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        self.addCleanup(stop_process, process)
        os.close(slave)
        door_end.close()
        reader = threading.Thread(target=drain, daemon=True)
        reader.start()
        received = bytearray()
        caller.settimeout(DEFAULT_TIMEOUT)
        while b" What Is Your Preference " not in received:
            data = caller.recv(65536)
            self.assertTrue(data, "the caller's line closed before the menu")
            received.extend(data)
        caller.sendall(b"q")
        self.assertEqual(exit_code_of(process), 0)
        reader.join(DEFAULT_TIMEOUT)
        os.close(master)
        return board, bytes(shown)

    def test_a_headless_door_leaves_the_bbs_terminal_alone(self):
        for term in ("linux", "xterm", "screen", "xterm-256color"):
            with self.subTest(term):
                # Without the option the terminal is taken for the sysop's
                # console and the door's screen is drawn on it.
                board, shown = self.run_on_a_bbs_terminal(term)
                self.assertIn(b"What Is Your Preference", shown)
                log_name = "diag.log"
                board, shown = self.run_on_a_bbs_terminal(term, "--headless",
                                                          "--diagnostics=" + log_name)
                self.assertEqual(shown, b"", "nothing reaches the BBS's terminal")
                lines = read_lines(board.path(log_name))
                self.assertEqual(len(lines), 1, lines)
                self.assertRegex(lines[0], "^" + STAMP + re.escape(
                    "tmark: quit at the menu: " + CALLER) + "$")


if __name__ == "__main__":
    unittest.main()
