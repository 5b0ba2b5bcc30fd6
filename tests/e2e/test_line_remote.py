"""A remote caller on the door runtime: the BBS hands the caller's socket
over as COM1 (fd:N or telnet:N), or names a serial device, and the door
runs headless. The program is runtime_echo, which answers each key with
"key <code>" until 'q'."""

import os
import pty
import re
import socket
import termios
import unittest

from line_support import Headless, read_until
from tollmark_e2e import make_temp_dir, wait_until, write_dos_lines

BLOCK = "\u25a0"  # character 254 of the PC character set


def keys_echoed(received):
    """The key codes the door reported, in order."""
    return [int(code) for code in re.findall(rb"key (\d+)", received)]


class RemoteCallerTest(unittest.TestCase):
    def setUp(self):
        self.board = make_temp_dir(self)

    def write_board(self, locked_baud="0", com_port="1"):
        write_dos_lines(os.path.join(self.board, "TMARK.CFG"),
                        ["SF", self.board, "THE BOARD", "JOHN SYSOP", locked_baud, "20", "30"])
        lines = ["1", "JOHN DOE", "x", "x", "2400", com_port, "45", "x", "x", "TRUE", "10"]
        write_dos_lines(os.path.join(self.board, "SFDOORS.DAT"),
                        lines + ["x"] * (23 - len(lines)) + ["0"])

    def start_door(self, line, pass_fds=()):
        return Headless(self, "runtime_echo", line, args=["TMARK.CFG"], pass_fds=pass_fds,
                        cwd=self.board)

    def caller_on_socket(self, kind="fd", caller_leaves_first=False):
        caller, door = socket.socketpair()
        self.addCleanup(caller.close)
        self.addCleanup(door.close)  # the BBS's own copy
        if caller_leaves_first:
            caller.close()
        self.write_board()
        process = self.start_door("%s:%d" % (kind, door.fileno()), pass_fds=(door.fileno(),))
        return caller, door, process

    def test_keys_from_the_caller_and_output_to_the_caller(self):
        caller, door, process = self.caller_on_socket()
        caller.sendall(b"a")
        received = read_until(caller.fileno(), b"key 97")
        caller.sendall(b"\x13\x11Z")  # XOFF and XON are flow control, not keys
        received += read_until(caller.fileno(), b"key 90")
        caller.sendall(b"q")
        received += read_until(caller.fileno(), b"key 113")
        self.assertEqual(process.wait_exit(), 0)
        self.assertEqual(keys_echoed(received), [97, 90, 113])
        # The door closed its port with DTR raised: the BBS still has the caller.
        door.sendall(b"back at the BBS")
        read_until(caller.fileno(), b"back at the BBS")

    def test_a_caller_gone_before_the_first_wait_ends_the_door(self):
        # (The carrier is tested when a wait begins; a caller leaving during
        # a wait is noticed at the next one.)
        _, _, process = self.caller_on_socket(caller_leaves_first=True)
        # Without carrier detection the door would wait for the idle time-out.
        self.assertEqual(process.wait_exit(), 0)

    def test_telnet_caller_enter_is_one_key(self):
        caller, _, process = self.caller_on_socket("telnet")
        read_until(caller.fileno(), bytes([255, 253, 3]))  # the door's offers
        caller.sendall(bytes([255, 253, 1, 255, 253, 3, 255, 251, 3]) + b"\r\x00")
        received = read_until(caller.fileno(), b"key 13")
        caller.sendall(b"\r\n" + bytes([255, 255]) + b"q")
        received += read_until(caller.fileno(), b"key 113")
        self.assertEqual(process.wait_exit(), 0)
        self.assertEqual(keys_echoed(received), [13, 13, 255, 113])

    def test_locked_rate_programs_the_serial_device(self):
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        self.write_board(locked_baud="19200")
        process = self.start_door(os.ttyname(slave))
        wait_until(lambda: termios.tcgetattr(slave)[5] == termios.B19200,
                   what="the locked rate on the device")
        self.assertEqual(termios.tcgetattr(slave)[3] & termios.ECHO, 0)
        os.write(master, b"xq")
        self.assertEqual(keys_echoed(read_until(master, b"key 113")), [120, 113])
        self.assertEqual(process.wait_exit(), 0)
        self.assertEqual(termios.tcgetattr(slave)[2] & termios.HUPCL, 0)

    def test_a_port_that_cannot_be_opened_is_a_startup_error(self):
        self.write_board(com_port="2")
        missing = os.path.join(self.board, "no-such-tty")
        process = Headless(self, "runtime_echo", "stdio", args=["TMARK.CFG"], cwd=self.board,
                           extra_env={"TMARK_COM2": missing})
        self.assertEqual(process.wait_exit(), 0)
        self.assertIn(BLOCK + " ERROR: Unable to open COM2 (" + missing +
                      ": No such file or directory)!\n", process.errors.decode())


if __name__ == "__main__":
    unittest.main()
