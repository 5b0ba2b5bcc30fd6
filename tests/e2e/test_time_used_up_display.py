"""A caller whose time is used up (DOOR.SYS line 19: 0 minutes left) and
who types ahead while a long Intro.Dat goes out over a socket the door fills
faster than the caller reads: the whole file goes out and the keys typed
ahead take the caller to the menu, as with time left. Only a line that holds
the door (the caller's XOFF, or one that takes nothing) ends such a call."""

import unittest

from remote_door_support import PROMPT, HeadlessDoor, RecordedCall, make_remote_board
from validation_support import write

MENU = b" What Is Your Preference "
LINES = 20000


def with_minutes_left(node, minutes):
    path = node + "/DOOR.SYS"
    with open(path, "rb") as f:
        lines = f.read().split(b"\r\n")
    lines[18] = minutes
    with open(path, "wb") as f:
        f.write(b"\r\n".join(lines))


class TimeUsedUpDisplayTest(unittest.TestCase):
    def test_a_long_display_over_a_busy_line_reaches_the_menu(self):
        board, node = make_remote_board(self)
        with_minutes_left(node, b"0")
        write(board, "Intro.Dat",
              b"".join(b"Intro line %05d of a long file\r\n" % n for n in range(1, LINES + 1)))
        call = RecordedCall(HeadlessDoor(self, board))
        call.send(b"\rq")  # typed ahead, before the display is done
        shown = call.until(PROMPT, timeout=60)
        self.assertIn(b"Intro line %05d" % LINES, shown)
        call.until(MENU)
        rest = call.door.caller.take_to_end()
        self.assertEqual(call.door.wait_exit(), 0)
        self.assertNotIn(b"Sorry, your time has expired!", call.stream + rest)


if __name__ == "__main__":
    unittest.main()
