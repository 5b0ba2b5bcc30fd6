"""A caller whose line takes nothing for a minute counts as gone: the door
ends by itself with the carrier message, as for a hang-up, instead of
giving up each chunk of a long display file after a minute and going on."""

import unittest

from hangup_support import CARRIER_LOST, board_with_long_intro
from remote_door_support import DoorOnConsole

# The minute, and the door's way out after it.
STALL_TIMEOUT = 90


class StalledCallerTest(unittest.TestCase):
    def test_a_line_that_takes_nothing_for_a_minute_is_a_lost_carrier(self):
        door = DoorOnConsole(self, board_with_long_intro(self))
        # The caller reads nothing at all.
        self.assertEqual(door.wait_exit(STALL_TIMEOUT), 0)
        self.assertIn(CARRIER_LOST, door.tmux.capture())


if __name__ == "__main__":
    unittest.main()
