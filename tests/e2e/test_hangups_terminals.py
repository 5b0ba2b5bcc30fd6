"""A caller on the door's standard input and output (stdio) or on a serial
device (a pseudo-terminal) hangs up wherever the door waits: the door ends
within a second, with the carrier message."""

import unittest

from hangup_support import check_hangups


class TerminalHangupTest(unittest.TestCase):
    def test_stdio(self):
        check_hangups(self, "stdio")

    def test_device(self):
        check_hangups(self, "device")


if __name__ == "__main__":
    unittest.main()
