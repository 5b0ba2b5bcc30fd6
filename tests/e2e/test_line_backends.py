"""The caller's line on the real host: the port driver over each kind of
line backend, with real sockets and pseudo-terminals at the far end."""

import os
import pty
import signal
import socket
import termios
import time
import unittest

from line_support import Headless, read_to_end, read_until

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240


def telnet(*codes):
    return bytes(codes)


class InheritedSocketTest(unittest.TestCase):
    def start(self, kind="fd"):
        caller, door = socket.socketpair()
        self.addCleanup(caller.close)
        self.addCleanup(door.close)  # the BBS keeps its own copy, as BBSes do
        probe = Headless(self, "line_probe", "%s:%d" % (kind, door.fileno()),
                         pass_fds=(door.fileno(),))
        probe.wait_for_event("open")
        return caller, door, probe

    def test_echo_both_ways_and_carrier_lost_when_the_caller_leaves(self):
        caller, _, probe = self.start()
        caller.sendall(b"ab\xff")
        self.assertEqual(read_until(caller.fileno(), b"<\xff>"), b"<a><b><\xff>")
        caller.close()
        probe.wait_for_event("carrier lost")
        self.assertEqual(probe.wait_exit(), 0)

    def test_xoff_and_xon_never_reach_the_door(self):
        caller, _, probe = self.start()
        caller.sendall(b"\x13\x11x")
        self.assertEqual(read_until(caller.fileno(), b"<x>"), b"<x>")
        caller.sendall(b"q")
        read_until(caller.fileno(), b"bye\r\n")
        self.assertEqual(probe.wait_exit(), 0)

    def test_a_normal_close_leaves_the_connection_to_the_bbs(self):
        caller, door, probe = self.start()
        caller.sendall(b"q")
        read_until(caller.fileno(), b"bye\r\nend\r\n")
        self.assertEqual(probe.wait_exit(), 0)
        # DTR stayed raised: the BBS's copy still reaches the caller.
        door.sendall(b"still here")
        read_until(caller.fileno(), b"still here")

    def test_dtr_off_hangs_up_even_though_the_bbs_holds_a_copy(self):
        caller, _, probe = self.start()
        caller.sendall(b"h")
        probe.wait_for_event("dtr off, carrier lost")
        self.assertEqual(read_to_end(caller.fileno()), b"")
        self.assertEqual(probe.wait_exit(), 0)

    def test_after_a_hangup_signal_nothing_more_is_sent(self):
        caller, door, probe = self.start()
        caller.sendall(b"1")
        read_until(caller.fileno(), b"<1>")
        probe.process.send_signal(signal.SIGHUP)
        self.assertEqual(probe.wait_exit(), 0)
        door.close()
        # Not even what the program sends on its way out.
        self.assertEqual(read_to_end(caller.fileno()), b"")

    def test_an_ending_program_does_not_wait_for_xon(self):
        caller, _, probe = self.start()
        caller.sendall(b"1")
        read_until(caller.fileno(), b"<1>")
        caller.sendall(b"\x13")
        time.sleep(0.3)  # lets the XOFF arrive first; not a measurement
        probe.process.send_signal(signal.SIGTERM)
        # What it sends on its way out waits for an XON that never comes:
        # the program must end anyway.
        self.assertEqual(probe.wait_exit(), 0)

    def test_telnet_negotiation_and_filtering(self):
        caller, _, probe = self.start("telnet")
        fd = caller.fileno()
        self.assertEqual(read_until(fd, telnet(IAC, DO, 3)),
                         telnet(IAC, WILL, 1, IAC, WILL, 3, IAC, DO, 3))
        caller.sendall(telnet(IAC, DO, 1, IAC, DO, 3, IAC, WILL, 3, IAC, WILL, 24))
        self.assertEqual(read_until(fd, telnet(IAC, DONT, 24)), telnet(IAC, DONT, 24))
        caller.sendall(b"a" + telnet(IAC, IAC) + b"\r\x00" + b"\r\n" +
                       telnet(IAC, SB, 24, 0) + b"VT100" + telnet(IAC, SE) + b"z")
        self.assertEqual(read_until(fd, b"<z>"),
                         b"<a><" + telnet(IAC, IAC) + b"><\r><\r><z>")
        caller.sendall(b"q")
        read_until(fd, b"bye\r\n")
        self.assertEqual(probe.wait_exit(), 0)

    def test_a_descriptor_that_is_not_open_is_a_startup_error(self):
        probe = Headless(self, "line_probe", "fd:97")
        self.assertEqual(probe.wait_exit(), 0)
        self.assertIn("\u25a0 ERROR: Unable to open COM1 (fd:97: Bad file descriptor)!\n",
                      probe.errors.decode())


class HangupTest(unittest.TestCase):
    """However the caller goes, the program's one long wait (a minute) ends
    at once: the line's thread wakes it."""

    def socket_line(self, kind):
        caller, door = socket.socketpair()
        self.addCleanup(caller.close)
        probe = Headless(self, "line_probe", "%s:%d" % (kind, door.fileno()),
                         pass_fds=(door.fileno(),))
        door.close()  # the caller's end is the only other one
        return caller, probe

    def pipes_line(self):
        in_read, in_write = os.pipe()
        out_read, out_write = os.pipe()
        probe = Headless(self, "line_probe", "stdio", stdin=in_read, stdout=out_write)
        os.close(in_read)
        os.close(out_write)
        return in_write, out_read, probe

    def pty_line(self, setting):
        master, slave = pty.openpty()
        if setting == "stdio":
            probe = Headless(self, "line_probe", "stdio", stdin=slave, stdout=slave)
        else:
            probe = Headless(self, "line_probe", os.ttyname(slave))
        os.close(slave)
        return master, probe

    def test_every_line_kind_notices_the_caller_going(self):
        def socket_closed(kind):
            caller, probe = self.socket_line(kind)
            return probe, caller.close

        def socket_half_closed():
            caller, probe = self.socket_line("fd")
            return probe, lambda: caller.shutdown(socket.SHUT_WR)

        def input_pipe_ends():
            in_write, out_read, probe = self.pipes_line()
            self.addCleanup(os.close, out_read)
            return probe, lambda: os.close(in_write)

        def output_pipe_unread():
            in_write, out_read, probe = self.pipes_line()
            self.addCleanup(os.close, in_write)  # the input stays open
            return probe, lambda: os.close(out_read)

        def terminal_hangs_up(setting):
            master, probe = self.pty_line(setting)
            return probe, lambda: os.close(master)

        cases = {
            "fd: socket closed": lambda: socket_closed("fd"),
            "fd: socket half-closed": socket_half_closed,
            "telnet: socket closed": lambda: socket_closed("telnet"),
            "stdio: input pipe ends": input_pipe_ends,
            "stdio: output pipe no longer read": output_pipe_unread,
            "stdio: terminal hangs up": lambda: terminal_hangs_up("stdio"),
            "device: terminal hangs up": lambda: terminal_hangs_up("device"),
        }
        for name, make in cases.items():
            with self.subTest(name):
                probe, hang_up = make()
                probe.wait_for_event("open")
                hang_up()
                probe.wait_for_event("carrier lost")
                self.assertEqual(probe.wait_exit(), 0)

    def test_tcp_sockets_send_each_write_at_once(self):
        for kind in ("fd", "telnet"):
            with self.subTest(kind):
                listener = socket.create_server(("127.0.0.1", 0))
                self.addCleanup(listener.close)
                caller = socket.create_connection(listener.getsockname())
                self.addCleanup(caller.close)
                door, _ = listener.accept()
                self.addCleanup(door.close)  # the BBS's own copy
                self.assertEqual(door.getsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY), 0)
                probe = Headless(self, "line_probe", "%s:%d" % (kind, door.fileno()),
                                 pass_fds=(door.fileno(),))
                probe.wait_for_event("open")
                self.assertNotEqual(door.getsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY), 0)
                caller.sendall(b"q")
                read_until(caller.fileno(), b"bye\r\n")
                self.assertEqual(probe.wait_exit(), 0)


class PseudoTerminalTest(unittest.TestCase):
    def open_pty(self):
        master, slave = pty.openpty()
        self.addCleanup(lambda: [self.close_quietly(fd) for fd in (master, slave)])
        modes = termios.tcgetattr(slave)
        modes[3] |= termios.ECHO | termios.ICANON | termios.ISIG
        modes[1] |= termios.OPOST | termios.ONLCR
        termios.tcsetattr(slave, termios.TCSANOW, modes)
        return master, slave

    @staticmethod
    def close_quietly(fd):
        try:
            os.close(fd)
        except OSError:
            pass

    def test_stdio_on_a_cooked_terminal_is_raw_for_the_session_and_restored(self):
        master, slave = self.open_pty()
        probe = Headless(self, "line_probe", "stdio", stdin=slave, stdout=slave)
        probe.wait_for_event("open")
        os.write(master, b"a\x03b\n")
        # No echo of the typed keys, no signal from Ctrl-C, no CR before LF.
        self.assertEqual(read_until(master, b"<\n>"), b"<a><\x03><b><\n>")
        os.write(master, b"q")
        read_until(master, b"bye\r\n")
        self.assertEqual(probe.wait_exit(), 0)
        modes = termios.tcgetattr(slave)
        self.assertEqual(modes[3] & (termios.ECHO | termios.ICANON | termios.ISIG),
                         termios.ECHO | termios.ICANON | termios.ISIG)
        self.assertTrue(modes[1] & termios.ONLCR)

    def test_device_path_takes_the_rate_and_loses_carrier_on_hangup(self):
        master, slave = self.open_pty()
        probe = Headless(self, "line_probe", os.ttyname(slave), args=["9600"])
        probe.wait_for_event("open")
        modes = termios.tcgetattr(slave)
        self.assertEqual(modes[5], termios.B9600)
        self.assertEqual(modes[3] & termios.ECHO, 0)
        self.assertEqual(modes[2] & termios.HUPCL, 0)
        os.write(master, b"k")
        self.assertEqual(read_until(master, b"<k>"), b"<k>")
        os.close(slave)
        os.close(master)
        probe.wait_for_event("carrier lost")
        self.assertEqual(probe.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
