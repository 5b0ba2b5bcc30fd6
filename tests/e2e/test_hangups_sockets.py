"""A caller on an inherited socket (fd:N, telnet:N) hangs up wherever the
door waits: the door ends within a second, with the carrier message."""

import unittest

from hangup_support import check_hangups


class SocketHangupTest(unittest.TestCase):
    def test_fd(self):
        check_hangups(self, "fd")

    def test_telnet(self):
        check_hangups(self, "telnet")


if __name__ == "__main__":
    unittest.main()
