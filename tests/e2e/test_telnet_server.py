"""Whole validations over telnet: the sample door server (socat) on a local
port, started from a terminal, and real telnet clients in pseudo-terminals
playing two callers at once. Each door runs headless in its own session
with its own scratch node directory and drop files."""

import os
import pty
import re
import select
import signal
import socket
import subprocess
import time
import unittest

from tollmark_e2e import DEFAULT_TIMEOUT, Tmux, build_path, dos_lines, make_temp_dir, wait_until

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


def listening(port):
    with socket.socket() as s:
        return s.connect_ex(("127.0.0.1", port)) == 0


class TelnetServerTest(unittest.TestCase):
    def test_two_callers_at_once_are_two_callers_and_no_door_takes_the_terminal(self):
        board = make_temp_dir(self, prefix="tollmark-telnet-")
        scratch = make_temp_dir(self, prefix="tollmark-telnet-nodes-")
        with open(os.path.join(board, "TMARK.CFG"), "wb") as f:
            f.write(dos_lines([b"SF", b"/NOWHERE", b"THE BOARD", b"THE SYSOP", b"0", b"25", b"15"]))
        board_info = dos_lines([b"the board's own %d" % n for n in range(1, 40)])
        with open(os.path.join(board, "SFDOORS.DAT"), "wb") as f:
            f.write(board_info)
        with open(os.path.join(board, "PHONE.DAT"), "wb") as f:
            f.write(bytes([12]) + b"000-000-0000")

        # The server on a terminal of its own, as a sysop starts it.
        port = free_port()
        terminal = Tmux([SERVER, str(port), board], width=200,
                        env={"TMARK": build_path("tmark"), "TMPDIR": scratch})
        self.addCleanup(terminal.kill)
        wait_until(lambda: listening(port), what="the door server to listen")

        callers = [TelnetCaller(port), TelnetCaller(port)]
        for caller in callers:
            self.addCleanup(caller.close)
            screen = caller.read_until(b"Guest\x1b[0;1;37;40m ?")
            self.assertIn(b" What Is Your Preference \x1b[0;1;34;40mGuest\x1b", screen)
        for caller in callers:
            caller.type(b"b")
        for caller in callers:
            caller.read_until(b"Upgrade Complete")
            caller.read_until(b"Press <ENTER> To Continue ")
            caller.type(b"\r")
        for caller in callers:
            caller.read_until(b"Connection closed by foreign host")

        with open(os.path.join(board, "TMARK.LOG"), "rb") as f:
            log = f.read()
        guests = re.findall(rb"\xfe \d\d-\d\d-\d\d Guest (\d+) Validated=Yes NewSec=25 \r\n", log)
        self.assertEqual(len(guests), 2, log)
        self.assertNotEqual(guests[0], guests[1])
        with open(os.path.join(board, "PHONE.DAT"), "rb") as f:
            stored = f.read()
        numbers = sorted(b"555-%03d-%04d" % (int(g) // 10000, int(g) % 10000) for g in guests)
        self.assertEqual(stored[:13], bytes([12]) + b"000-000-0000")
        self.assertEqual(sorted([stored[14:26], stored[27:39]]), numbers)
        self.assertEqual(len(stored), 39)
        with open(os.path.join(board, "SFDOORS.DAT"), "rb") as f:
            self.assertEqual(f.read(), board_info, "each caller's door information file is its own")
        wait_until(lambda: os.listdir(scratch) == [], what="the scratch node directories to go")
        # The server's terminal shows no door's screen, only the sysop's
        # trace of each call (the server's own probe for its port ended as
        # a carrier loss).
        lines = [line for line in terminal.capture().splitlines() if line.strip()]
        self.assertTrue(all(line.startswith("tmark: ") for line in lines), lines)
        for guest, number in zip(guests, sorted(numbers)):
            validated = re.compile(r"tmark: validated Guest %s, phone 555-%03d-%04d, node \d+: "
                                   r"new level 25, 15 minutes added$"
                                   % (guest.decode(), int(guest) // 10000, int(guest) % 10000))
            self.assertTrue(any(validated.match(line) for line in lines), lines)


if __name__ == "__main__":
    unittest.main()
