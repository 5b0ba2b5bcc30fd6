"""Drop files whose rate line holds a value no BBS means ("-32769") for a
caller on a socket without ANSI: the door checks for ANSI - its probe
reaches the caller - and goes on to the menu, which Q leaves. No value in a
drop file may hold the door."""

import unittest

from reliability_support import Board, RemoteCaller, config
from tollmark_e2e import crash_report, dos_lines

RATE = b"-32769"
PROBE = b"\x1b[6n"

# Each reader whose rate is a number line, with that rate and no ANSI.
DROP_FILES = (
    (b"RBBS", "DORINFO1.DEF",
     [b"BBS", b"SYS", b"OP", b"COM1", RATE, b"0", b"JOHN", b"DOE", b"X", b"0", b"25", b"52"]),
    (b"SF", "SFDOORS.DAT",
     [b"1", b"JOHN DOE", b"X", b"X", RATE, b"1", b"45", b"X", b"X", b"FALSE", b"20"]
     + [b"X"] * 12 + [b"0"]),
    (b"WWIV", "CHAIN.TXT",
     [b"7", b"X", b"JOHN DOE", b"X", b"X", b"X", b"X", b"X", b"X", b"X", b"60", b"X", b"X",
      b"0", b"X", b"5400", b"X", b"X", b"X", RATE, b"1"]),
    (b"TRIBBS", "TRIBBS.SYS",
     [b"1", b"JOHN DOE", b"X", b"75", b"X", b"N", b"33", b"X", b"X", b"X", b"1", b"1", RATE]),
)


class DropFileValueTest(unittest.TestCase):
    def test_a_negative_rate_holds_no_door(self):
        for bbs_type, name, lines in DROP_FILES:
            with self.subTest(drop_file=name):
                board = Board(self)
                board.write("TMARK.CFG", config(board.drop, bbs_type=bbs_type))
                board.write_drop(name, dos_lines(lines))
                caller = RemoteCaller(board.dir)
                self.addCleanup(caller.close)
                caller.wait_for(PROBE)
                caller.wait_for(b" What Is Your Preference ")
                caller.send(b"q")
                self.assertEqual(caller.wait_exit(), 0)
                self.assertIsNone(crash_report(caller.stderr()))


if __name__ == "__main__":
    unittest.main()
