"""Output the caller holds back - with XOFF, or by reading nothing - while
the door shows a long introduction: the sysop's keys still work (F9 ends
the door at once, F6 uses the time up) and the time limit still ends the
door, with its message. The door is on the sysop's console (tmux), the
caller on a socket handed over as fd:3."""

import select
import time
import unittest

from hangup_support import board_with_long_intro
from remote_door_support import PROMPT, DoorOnConsole
from tollmark_e2e import DEFAULT_TIMEOUT

XOFF = b"\x13"
TIME_UP = "Sorry, your time has expired!"


class HeldOutputTest(unittest.TestCase):
    def start(self):
        door = DoorOnConsole(self, board_with_long_intro(self))
        door.caller.take_until(b"The Lighthouse BBS")
        return door

    def drain(self, door, seconds):
        """Reads what the line gives for a while; returns it."""
        got = b""
        deadline = time.monotonic() + seconds
        connection = door.caller.connection
        while time.monotonic() < deadline:
            if select.select([connection], [], [], 0.1)[0]:
                chunk = connection.recv(65536)
                if not chunk:
                    break
                got += chunk
        return door.caller.pending + got

    def hold_with_xoff(self, door):
        door.caller.send(XOFF)
        # Whatever was on its way arrives; then nothing more comes.
        self.drain(door, 2.0)
        self.assertNotIn(PROMPT, self.drain(door, 1.0))

    def test_f9_ends_the_door_waiting_for_the_callers_xon(self):
        door = self.start()
        self.hold_with_xoff(door)
        door.tmux.send_keys("F9")
        self.assertEqual(door.wait_exit(DEFAULT_TIMEOUT), 0)

    def test_the_time_limit_ends_the_door_waiting_for_the_callers_xon(self):
        door = self.start()
        self.hold_with_xoff(door)
        for _ in range(10):  # fifty minutes less than the caller's 45
            door.tmux.send_keys("F6")
        self.assertEqual(door.wait_exit(DEFAULT_TIMEOUT), 0)
        self.assertIn(TIME_UP, door.tmux.capture())
        # The message goes out without waiting for an XON that never comes.
        self.assertIn(TIME_UP.encode(), self.drain(door, 1.0))

    def test_f9_ends_the_door_whose_caller_reads_nothing(self):
        door = self.start()
        time.sleep(1.0)  # the socket fills; not a measurement
        door.tmux.send_keys("F9")
        self.assertEqual(door.wait_exit(DEFAULT_TIMEOUT), 0)


if __name__ == "__main__":
    unittest.main()
