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


def make_board(testcase):
    board = make_temp_dir(testcase, prefix="tollmark-telnet-")
    with open(os.path.join(board, "TMARK.CFG"), "wb") as f:
        f.write(dos_lines([b"SF", b"/NOWHERE", b"THE BOARD", b"THE SYSOP", b"0", b"25", b"15"]))
    with open(os.path.join(board, "PHONE.DAT"), "wb") as f:
        f.write(bytes([12]) + b"000-000-0000")
    return board


def server_lines(terminal):
    return [line for line in terminal.capture().splitlines() if line.strip()]


class TelnetServerTest(unittest.TestCase):
    def start_on_terminal(self, board, *options):
        """The server on a terminal of its own, as a sysop starts it, with
        `options` before its port; its terminal, scratch directory and port."""
        scratch = make_temp_dir(self, prefix="tollmark-telnet-nodes-")
        port = free_port()
        terminal = Tmux([SERVER, *options, str(port), board], width=250,
                        env={"TMARK": build_path("tmark"), "TMPDIR": scratch})
        self.addCleanup(terminal.kill)
        wait_until(lambda: listening(port), what="the door server to listen")
        return terminal, scratch, port

    def test_two_callers_at_once_are_two_callers_and_no_door_takes_the_terminal(self):
        board = make_board(self)
        board_info = dos_lines([b"the board's own %d" % n for n in range(1, 40)])
        with open(os.path.join(board, "SFDOORS.DAT"), "wb") as f:
            f.write(board_info)
        terminal, scratch, port = self.start_on_terminal(board)
        # One line on start: where to connect, and where the numbers come from.
        wait_until(lambda: server_lines(terminal), what="the server's first line")
        self.assertEqual(
            server_lines(terminal)[0],
            'tmark-telnetd: call the board in %s (TMARK.CFG) with "telnet 127.0.0.1 %d" '
            "(127.0.0.1 only: LISTEN_ADDRESS=0.0.0.0 takes all); each caller's number comes "
            "from its port (--phone=NUMBER: one for all)"
            % (os.path.realpath(board), port))
        (nodes,) = os.listdir(scratch)
        nodes = os.path.join(scratch, nodes)
        # The probe for the port above was a caller too: let its door end.
        wait_until(lambda: any(" calls as " in line for line in server_lines(terminal))
                   and os.listdir(nodes) == [], what="the probe's call to end")

        callers = [TelnetCaller(port), TelnetCaller(port)]
        for caller in callers:
            self.addCleanup(caller.close)
            screen = caller.read_until(b"Guest\x1b[0;1;37;40m ?")
            self.assertIn(b" What Is Your Preference \x1b[0;1;34;40mGuest\x1b", screen)
        self.assertEqual(sorted(os.listdir(nodes)), ["node1", "node2"])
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
        wait_until(lambda: os.listdir(nodes) == [], what="the scratch node directories to go")
        # The server's terminal shows no door's screen: the server's own
        # lines (one for each caller, the probe for its port included) and
        # the sysop's trace of each call.
        lines = server_lines(terminal)
        self.assertTrue(all(line.startswith(("tmark: ", "tmark-telnetd: ")) for line in lines), lines)
        calls = [line for line in lines if " calls as " in line]
        self.assertEqual(len(calls), 3, lines)
        for guest in guests:
            number = "555-%03d-%04d" % (int(guest) // 10000, int(guest) % 10000)
            self.assertEqual(len([line for line in calls if re.fullmatch(
                r"tmark-telnetd: node [12]: 127\.0\.0\.1 port %s calls as Guest %s, phone %s "
                r"\(made from the caller's port\)" % (guest.decode(), guest.decode(), number),
                line)]), 1, calls)
            validated = re.compile(r"tmark: validated Guest %s, phone %s, node [12]: "
                                   r"new level 25, 15 minutes added$" % (guest.decode(), number))
            self.assertTrue(any(validated.match(line) for line in lines), lines)

    def test_a_fixed_number_makes_the_second_caller_one_in_use(self):
        board = make_board(self)
        terminal, scratch, port = self.start_on_terminal(board, "--phone=555-246-8100")
        wait_until(lambda: server_lines(terminal), what="the server's first line")
        self.assertTrue(server_lines(terminal)[0].endswith(
            "every caller's number is 555-246-8100"), server_lines(terminal))
        first = TelnetCaller(port)
        self.addCleanup(first.close)
        first.read_until(b"Guest\x1b[0;1;37;40m ?")
        first.type(b"b")
        first.read_until(b"Press <ENTER> To Continue ")
        first.type(b"\r")
        first.read_until(b"Connection closed by foreign host")
        second = TelnetCaller(port)
        self.addCleanup(second.close)
        second.read_until(b"eligible for automatic upgrade at this time.")
        second.read_until(b"Press <ENTER> To Find Out Why?")
        second.type(b"\r")
        second.read_until(b"555-246-8100")
        with open(os.path.join(board, "PHONE.DAT"), "rb") as f:
            self.assertEqual(f.read()[13:], bytes([12]) + b"555-246-8100")
        calls = [line for line in server_lines(terminal) if " calls as " in line]
        self.assertTrue(calls and all(line.endswith(", phone 555-246-8100 (given by --phone)")
                                      for line in calls), calls)


if __name__ == "__main__":
    unittest.main()
