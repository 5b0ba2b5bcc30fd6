"""A whole validation over telnet: the sample door server (socat) on a local
port, a real telnet client in a pseudo-terminal playing the caller."""

import os
import pty
import select
import signal
import socket
import subprocess
import time
import unittest

from tollmark_e2e import DEFAULT_TIMEOUT, build_path, dos_lines, make_temp_dir, wait_until

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SERVER = os.path.join(ROOT, "scripts", "tmark-telnetd.sh")
NUMBER = b"555-867-5309"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_door_server(testcase, board, *arguments):
    """The door server for `board` on a free local port, until the end of
    the test; `arguments` follow the board directory. Returns the port."""
    port = free_port()
    server = subprocess.Popen([SERVER, str(port), board, *arguments],
                              env=dict(os.environ, TMARK=build_path("tmark")),
                              stderr=subprocess.DEVNULL, start_new_session=True)
    testcase.addCleanup(lambda: (os.killpg(server.pid, signal.SIGTERM), server.wait()))

    def listening():
        with socket.socket() as s:
            return s.connect_ex(("127.0.0.1", port)) == 0
    wait_until(listening, what="the door server to listen")
    return port


class TelnetCaller:
    """`telnet` on a pseudo-terminal of its own."""

    def __init__(self, port):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execvp("telnet", ["telnet", "127.0.0.1", str(port)])
        self.seen = b""

    def read_until(self, expected, timeout=DEFAULT_TIMEOUT):
        deadline = time.monotonic() + timeout
        while expected not in self.seen:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("no %r from the door; saw %r" % (expected, self.seen[-400:]))
            if select.select([self.fd], [], [], left)[0]:
                try:
                    chunk = os.read(self.fd, 4096)
                except OSError:
                    chunk = b""
                if not chunk:
                    raise AssertionError("telnet ended before %r; saw %r" % (expected, self.seen[-400:]))
                self.seen += chunk
        return self.seen

    def type(self, keys):
        os.write(self.fd, keys)

    def close(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.fd)


class TelnetServerTest(unittest.TestCase):
    def test_a_caller_is_validated_over_telnet(self):
        board = make_temp_dir(self, prefix="tollmark-telnet-")
        drop = os.path.join(board, "node1")
        os.mkdir(drop)
        door_sys = [b"COM1:", b"38400", b"8", b"1", b"Y", b"Y", b"Y", b"Y", b"SOMEWHERE",
                    b"TOM TELNET", b"", b"", b"", b"", b"10", b"", b"", b"", b"45", b"GR"]
        with open(os.path.join(drop, "DOOR.SYS"), "wb") as f:
            f.write(dos_lines(door_sys))
        with open(os.path.join(board, "TMARK.CFG"), "wb") as f:
            f.write(dos_lines([b"GAP", drop.encode(), b"THE BOARD", b"THE SYSOP", b"0", b"25", b"15"]))
        info = [b"line %d" % n for n in range(1, 40)]
        info[30] = NUMBER
        with open(os.path.join(board, "SFDOORS.DAT"), "wb") as f:
            f.write(dos_lines(info))
        with open(os.path.join(board, "PHONE.DAT"), "wb") as f:
            f.write(bytes([12]) + b"000-000-0000")

        port = start_door_server(self, board)
        caller = TelnetCaller(port)
        self.addCleanup(caller.close)
        caller.read_until(b"What Is Your Preference ")
        caller.type(b"b")
        caller.read_until(b"Upgrade Complete")
        caller.read_until(b"Press <ENTER> To Continue ")
        caller.type(b"\r")
        caller.read_until(b"Connection closed by foreign host")

        with open(os.path.join(board, "SFDOORS.DAT"), "rb") as f:
            lines = f.read().split(b"\r\n")
        self.assertEqual(len(lines), 40)
        self.assertEqual(lines[1], b"TOM TELNET")
        self.assertEqual(lines[4], b"38400")
        self.assertEqual(lines[10], b"25")
        self.assertEqual(lines[15], b"900")
        with open(os.path.join(board, "PHONE.DAT"), "rb") as f:
            self.assertEqual(f.read(), bytes([12]) + b"000-000-0000" + bytes([12]) + NUMBER)
        with open(os.path.join(board, "TMARK.LOG"), "rb") as f:
            log = f.read()
        self.assertTrue(log.startswith(b"\xfe "), log)
        self.assertTrue(log.endswith(b" TOM TELNET Validated=Yes NewSec=25 \r\n"), log)
        self.assertEqual(log.count(b"\r\n"), 1)


if __name__ == "__main__":
    unittest.main()
