"""The sysop's chat (F10) and drop to the shell (Alt-D) with a remote
caller: the real door, its local console in tmux, the caller at the far end
of a socket handed over as descriptor 3."""

import os
import stat
import unittest

from line_support import read_until
from tollmark_e2e import door_in_tmux_with_caller, dos_lines, make_temp_dir, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
CALLER = b"JANE REMOTE"


def make_remote_board(testcase):
    """A GAP board whose DOOR.SYS puts an ANSI caller on COM1 at 38400."""
    board = make_temp_dir(testcase, prefix="tollmark-chat-")
    drop = os.path.join(board, "node1")
    os.mkdir(drop)
    door_sys = [b"COM1:", b"38400", b"8", b"1", b"Y", b"Y", b"Y", b"Y", b"SOMEWHERE",
                CALLER, b"", b"", b"", b"", b"30", b"", b"", b"", b"45", b"GR"]
    with open(os.path.join(drop, "DOOR.SYS"), "wb") as f:
        f.write(dos_lines(door_sys))
    with open(os.path.join(board, "TMARK.CFG"), "wb") as f:
        f.write(dos_lines([b"GAP", drop.encode(), b"THE BOARD", b"THE SYSOP", b"0", b"20", b"30"]))
    info = [b""] * 39
    info[1], info[30] = CALLER, b"555-000-1234"
    with open(os.path.join(board, "SFDOORS.DAT"), "wb") as f:
        f.write(dos_lines(info))
    with open(os.path.join(board, "PHONE.DAT"), "wb") as f:
        f.write(bytes([12]) + b"000-000-0000")
    return board


class ChatAndShellTest(unittest.TestCase):
    def setUp(self):
        self.board = make_remote_board(self)
        self.marker = os.path.join(self.board, "shell-ran")
        shell = os.path.join(self.board, "sysop-shell.sh")
        with open(shell, "w") as f:
            f.write("#!/bin/sh\necho ran > %s\n" % self.marker)
        os.chmod(shell, stat.S_IRWXU)
        self.tmux, self.caller = door_in_tmux_with_caller(self, self.board, env={"COMSPEC": shell})
        self.addCleanup(self.caller.close)

    def caller_reads(self, expected):
        return read_until(self.caller.fileno(), expected)

    def test_chat_on_both_screens_then_shell_then_quit(self):
        tmux = self.tmux
        self.caller_reads(b"What Is Your Preference ")
        tmux.wait_for("What Is Your Preference")

        tmux.send_keys("F10")
        got = self.caller_reads(b" Chat Mode ")
        self.assertIn(b"\x0c", got)
        tmux.wait_for("[ Chat Mode ]")

        tmux.send_text("hello caller")
        got = self.caller_reads(b"hello caller")
        self.assertIn(b"\x1b[0;1;37;40m\x1b[1;1Hh", got)
        tmux.wait_for(lambda screen: screen.splitlines()[0].startswith("hello caller"))

        self.caller.sendall(b"hi sysop")
        got = self.caller_reads(b"hi sysop")
        self.assertIn(b"\x1b[0;1;36;40m\x1b[12;1Hh", got)
        tmux.wait_for(lambda screen: screen.splitlines()[11].startswith("hi sysop"))
        self.assertEqual(tmux.cells(12)[0][1].fg, tmux.cells(12)[1][1].fg)

        tmux.send_keys("Escape")
        got = self.caller_reads(b"Begin Validation?")
        self.assertIn(b"\x1b[2J", got)
        self.assertNotIn(b"hello caller", got.split(b"\x1b[2J")[-1])
        tmux.wait_for(lambda screen: "Chat Mode" not in screen and "Begin Validation?" in screen)

        tmux.send_keys("M-d")
        self.caller_reads(b"Your sysop has dropped to DOS.....")
        got = self.caller_reads(b"Begin Validation?")
        self.assertIn(b"\x1b[2J", got)
        wait_until(lambda: os.path.exists(self.marker), what="the shell to run")
        tmux.wait_for("Begin Validation?")

        self.caller.sendall(b"q")
        self.assertEqual(tmux.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
