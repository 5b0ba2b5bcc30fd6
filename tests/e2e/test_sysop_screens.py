"""The sysop's screens of the real door and editor on a real terminal:
the drop to the shell (Alt-D), the time left losing a digit, the
locked-rate line at start-up, and terminals smaller than 80 x 25."""

import os
import threading
import unittest

from tollmark_e2e import (Tmux, build_path, copy_tree, dos_lines, make_temp_dir, phone_file,
                          wait_until)
from validation_support import make_board

HERE = os.path.dirname(os.path.abspath(__file__))
DEMO = os.path.join(HERE, "..", "..", "demo")
SHELL_ENV = {"TMARK_COM1": None, "COMSPEC": None, "SHELL": "/bin/sh", "PS1": "door-shell> ",
             "ENV": None}
ALT_D = b"\x1bd"
TERMS = ("linux", "xterm", "screen", "xterm-256color")
CONFIG = dos_lines(["SF", "/BBS", "BOARD", "SYSOP", "0", "20", "30"])


def rewrite_lines(path, changes):
    """Replaces lines (counted from 1) of a DOS text file."""
    with open(path, "rb") as f:
        lines = f.read().split(b"\r\n")
    for number, text in changes.items():
        lines[number - 1] = text
    with open(path, "wb") as f:
        f.write(b"\r\n".join(lines))


def on_each_terminal(test):
    """Runs the test once for each TERM, as a subtest."""
    def run(self):
        for term in TERMS:
            with self.subTest(term=term):
                test(self, term)
    run.__name__ = test.__name__
    return run


class SysopScreenCase(unittest.TestCase):
    def start(self, command, cwd, term, width=80, height=25, env=None):
        tmux = Tmux(command, cwd=cwd, env=dict(SHELL_ENV, **(env or {})), width=width,
                    height=height, term=term)
        self.addCleanup(tmux.kill)
        return tmux

    def local_door(self, term, **size):
        board = copy_tree(DEMO, make_temp_dir(self, prefix="tollmark-sysop-"))
        tmux = self.start([build_path("tmark"), "TMARK.CFG", "/L"], board, term, **size)
        tmux.wait_for("Please enter your name:")
        tmux.send_text("Jane Doe")
        tmux.send_keys("Enter")
        tmux.wait_for("Press <ENTER> To Continue")
        return tmux

    def editor(self, term, numbers, **size):
        directory = make_temp_dir(self, prefix="tmarkcfg-sysop-")
        for name, data in (("TMARK.CFG", CONFIG), ("PHONE.DAT", phone_file(numbers))):
            with open(os.path.join(directory, name), "wb") as f:
                f.write(data)
        return self.start([build_path("tmarkcfg")], directory, term, **size)

    def remote_door(self, term, minutes, locked_baud):
        """The door for a caller at 2400 on COM1, a pseudo-terminal whose
        other end this test reads and throws away: the sysop's screen is
        what is looked at."""
        board = make_board(self)
        rewrite_lines(os.path.join(board, "SFDOORS.DAT"), {6: b"1", 7: str(minutes).encode()})
        rewrite_lines(os.path.join(board, "TMARK.CFG"),
                      {2: board.encode(), 5: str(locked_baud).encode()})
        master, slave = os.openpty()
        line = os.ttyname(slave)
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)  # kept open: the line never hangs up under the door
        threading.Thread(target=self.discard, args=(master,), daemon=True).start()
        return self.start([build_path("tmark"), "TMARK.CFG"], board, term,
                          env={"TMARK_COM1": line})

    @staticmethod
    def discard(master):
        while True:
            try:
                if not os.read(master, 65536):
                    return
            except OSError:
                return


class ShellScreenTest(SysopScreenCase):
    @on_each_terminal
    def test_alt_d_clears_the_window_and_keeps_the_status_line(self, term):
        tmux = self.local_door(term)
        status = tmux.lines()[23:25]
        tmux.send_bytes(ALT_D)
        tmux.wait_for("door-shell>")
        rows = tmux.lines()
        self.assertEqual(rows[0].rstrip(), "Type EXIT to return to the door.....")
        self.assertEqual(rows[1].rstrip(), "door-shell>")
        self.assertEqual([row.strip() for row in rows[2:23]], [""] * 21)
        self.assertEqual(rows[23:25], status)
        # The shell's output scrolls above the status line.
        tmux.send_text("seq 1 40")
        tmux.send_keys("Enter")
        tmux.wait_for("40\ndoor-shell>")
        rows = tmux.lines()
        self.assertEqual(rows[22].rstrip(), "door-shell>")
        self.assertEqual(rows[23:25], status)
        tmux.send_text("exit")
        tmux.send_keys("Enter")
        tmux.wait_for("Welcome To The Lighthouse BBS")
        self.assertNotIn("door-shell>", tmux.capture())
        self.assertEqual(tmux.lines()[23:25], status)
        tmux.send_keys("Enter")
        tmux.wait_for("What Is Your Preference Jane ?")


class StatusLineTest(SysopScreenCase):
    @on_each_terminal
    def test_the_time_left_losing_a_digit_leaves_none_behind(self, term):
        tmux = self.remote_door(term, minutes=1000, locked_baud=0)
        wait_until(lambda: tmux.text_at(66, 25, 15) == "Time Left :1000",
                   what="1000 minutes left")
        self.assertEqual(tmux.text_at(52, 25, 6), "(2400)")
        tmux.send_bytes(b"\x1b[17~")  # F6
        wait_until(lambda: tmux.text_at(66, 25, 15) == "Time Left :995 ",
                   what="995 minutes left")
        tmux.send_bytes(b"\x1b[20~")  # F9
        self.assertEqual(tmux.wait_exit(), 0)


class LockedRateTest(SysopScreenCase):
    @on_each_terminal
    def test_the_locked_rate_is_seen_before_the_screen_is_laid_out(self, term):
        tmux = self.remote_door(term, minutes=45, locked_baud=38400)
        tmux.wait_for("\u25a0 Serial port locked at: 38400")
        # Then start-up clears the screen and draws the status line.
        tmux.wait_for("[HOME] For Help")
        wait_until(lambda: "Serial port locked" not in tmux.capture(), what="the clear screen")
        self.assertEqual(tmux.text_at(52, 25, 6), "(2400)")
        tmux.send_bytes(b"\x1b[20~")
        self.assertEqual(tmux.wait_exit(), 0)


class SmallTerminalTest(SysopScreenCase):
    @on_each_terminal
    def test_the_door_on_80_x_24_keeps_its_status_rows_and_prompts(self, term):
        tmux = self.local_door(term, height=24)
        # The work window lost its top row (empty before the art); the
        # status rows are the last two.
        self.assertEqual(tmux.text_at(2, 1, 1), "\u2554")
        self.assertIn("Welcome To The Lighthouse BBS", tmux.lines()[1])
        self.assertEqual(tmux.text_at(1, 22, 27), " Press <ENTER> To Continue ")
        self.assertEqual(tmux.text_at(2, 23, 9), "Jane Doe ")
        self.assertEqual(tmux.text_at(33, 24, 15), "[HOME] For Help")
        self.assertNotIn("too small", tmux.capture())
        tmux.send_keys("Home")
        tmux.wait_for("[F6] Take 5 Minutes")
        self.assertEqual(tmux.text_at(2, 24, 19), "[F7] Give 5 Minutes")
        tmux.send_keys("Enter")
        tmux.wait_for("What Is Your Preference Jane ?")
        self.assertEqual(tmux.text_at(2, 23, 19), "[F6] Take 5 Minutes")
        tmux.send_text("q")
        self.assertEqual(tmux.wait_exit(), 0)

    @on_each_terminal
    def test_the_editor_on_80_x_24_shows_everything(self, term):
        tmux = self.editor(term, ["212-555-0100"], height=24)
        tmux.wait_for("[ ] Select - A V D E Q Or Esc ?")
        self.assertEqual(tmux.text_at(10, 1, 1), "\u2553")
        self.assertEqual(tmux.text_at(1, 16, 10), "[ ] Select")
        self.assertNotIn("too small", tmux.capture())

    @on_each_terminal
    def test_a_smaller_terminal_is_told_once_and_the_list_keeps_its_enter(self, term):
        tmux = self.editor(term, ["555-000-%04d" % n for n in range(1, 26)], width=60, height=20)
        tmux.wait_for("Terminal too small (60x20): need 80x24")
        tmux.wait_for("[ ] Select - A V D E Q Or Esc ?")
        tmux.send_text("v")
        tmux.wait_for("9) 555-000-0009")
        self.assertNotIn("too small", tmux.capture())
        self.assertEqual(tmux.lines()[-1].rstrip(), "<ENTER>")
        tmux.send_keys("Enter")
        tmux.wait_for("19) 555-000-0019")
        self.assertEqual(tmux.lines()[-1].rstrip(), "<ENTER>")
        tmux.send_keys("Enter")
        tmux.wait_for("25) 555-000-0025")
        tmux.send_keys("Enter")
        tmux.wait_for("[ ] Select - A V D E Q Or Esc ?")
        # Said once: the same size is not told again.
        self.assertNotIn("too small", tmux.capture())
        tmux.send_text("q")
        tmux.wait_for("GoodBye")
        self.assertEqual(tmux.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
