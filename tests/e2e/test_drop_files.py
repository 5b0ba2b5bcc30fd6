"""The real door started by each BBS type from its drop file: the status
line shows who the drop file says is on line, and a bad drop file ends the
door with its message. The caller's line is a pseudo-terminal named by
TMARK_COMn; the test keeps its other end open and drains it."""

import os
import shutil
import threading
import unittest

from tollmark_e2e import Tmux, build_path, fixture_path, make_temp_dir, write_dos_lines

BLOCK = "\u25a0"  # character 254 of the PC character set
# The real door (F9 ends it at its first wait for a key).
DOOR = "tmark"
DEMO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "demo")


class CallerLine:
    """A pseudo-terminal standing for the caller's serial line."""

    def __init__(self):
        self.master, slave = os.openpty()
        self.path = os.ttyname(slave)
        os.close(slave)
        self.received = bytearray()
        self.thread = threading.Thread(target=self._drain, daemon=True)
        self.thread.start()

    def _drain(self):
        while True:
            try:
                data = os.read(self.master, 4096)
            except OSError:
                return
            if not data:
                return
            self.received += data

    def close(self):
        try:
            os.close(self.master)
        except OSError:
            pass


def write_config(board, bbs_type, drop_dir):
    # The editor stores line 2 in capitals, without a final backslash.
    lines = [bbs_type, drop_dir.upper(), "THE LIGHTHOUSE BBS", "HAROLD FINCH", "0", "20", "30"]
    write_dos_lines(os.path.join(board, "TMARK.CFG"), lines)


class DropFileDoorTest(unittest.TestCase):
    @staticmethod
    def replace_line(path, number, text):
        with open(path, "rb") as f:
            lines = f.read().split(b"\r\n")
        lines[number - 1] = text
        with open(path, "wb") as f:
            f.write(b"\r\n".join(lines))

    def start(self, bbs_type, fixture, change=None):
        board = make_temp_dir(self, prefix="tollmark-board-")
        for name in ("Intro.Dat", "Rules.Dat", "Valid.Dat", "PHONE.DAT", "SFDOORS.DAT"):
            shutil.copy(os.path.join(DEMO, name), board)
        drop = os.path.join(board, "drop")
        shutil.copytree(fixture_path("dropfiles", fixture), drop)
        if change:
            change(drop)
        write_config(board, bbs_type, drop)
        line = CallerLine()
        self.addCleanup(line.close)
        env = {"TMARK_COM%d" % n: line.path for n in range(1, 5)}
        tmux = Tmux([build_path(DOOR), "TMARK.CFG"], cwd=board, env=env)
        self.addCleanup(tmux.kill)
        return tmux

    def expect_status(self, tmux, name, level, speed, minutes_left):
        tmux.wait_for("[HOME] For Help")
        self.assertEqual(tmux.text_at(2, 24, len(name) + 1), name + " ")
        self.assertEqual(tmux.text_at(2, 25, 16 + len(str(level))),
                         "Security Level: %d" % level)
        self.assertEqual(tmux.text_at(55 - len(speed) // 2, 25, len(speed)), speed)
        self.assertRegex(tmux.text_at(66, 25, 14), r"^Time Left : *(%d|%d)$"
                         % (minutes_left, minutes_left - 1))
        tmux.send_keys("F9")
        self.assertEqual(tmux.wait_exit(), 0)

    def test_each_bbs_type_shows_its_caller(self):
        cases = [
            ("GAP", "gap_52_lines", "Marcus Wendt", 30, "(38400)", 45),
            ("gap", "gap_local", "Harold Finch", 255, "(LOCAL)", 45),
            ("PCB", "pcboard_telnet", "JOHN DOE", 20, "(LOCAL)", 47),
            ("SF", "spitfire", "JOHN DOE", 20, "(115200)", 45),
            ("RBBS", "rbbs", "JOHN DOE", 25, "(38400)", 52),
            ("WC", "wildcat", "JOHN DOE", 40, "(19200)", 58),
            ("TRIBBS", "tribbs", "Sandra Pike", 75, "(28800)", 33),
            ("WWIV", "wwiv", "Gerald Moss", 60, "(38400)", 90),
            # WWIV 5 writes the seconds left with hundredths: "3480.00".
            ("WWIV", "wwiv_seconds_with_fraction", "Gerald Moss", 60, "(38400)", 58),
        ]
        for bbs_type, fixture, name, level, speed, minutes_left in cases:
            with self.subTest(bbs_type=bbs_type, fixture=fixture):
                tmux = self.start(bbs_type, fixture)
                self.expect_status(tmux, name, level, speed, minutes_left)

    def test_a_drop_file_that_cannot_be_read_ends_the_door_with_its_message(self):
        tmux = self.start("WWIV", "wwiv", lambda drop: self.replace_line(
            os.path.join(drop, "CHAIN.TXT"), 16, b"5400s"))
        self.assertEqual(tmux.wait_exit(), 0)
        self.assertIn(BLOCK + " ERROR reading from file: ", tmux.capture())
        self.assertIn("CHAIN.TXT!", tmux.capture().replace("\n", ""))

    def test_a_missing_drop_file_is_named(self):
        tmux = self.start("TRIBBS", "wildcat")
        self.assertEqual(tmux.wait_exit(), 0)
        self.assertIn("TRIBBS.SYS not found!", tmux.capture().replace("\n", ""))


if __name__ == "__main__":
    unittest.main()
