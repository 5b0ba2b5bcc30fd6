"""The validation door with a remote caller, beyond the recorded sessions
of test_golden_streams.py: the real tmark, the caller on a socket handed
over as COM1 (fd:3, telnet:3) or on a pseudo-terminal named as the serial
device, the sysop's console on tmux where it matters: carrier loss, hang-up
signals, telnet, a serial device."""

import os
import pty
import signal
import subprocess
import termios
import unittest

from golden_streams import record_up_to
from line_support import Headless
from remote_door_support import (CRLF, MENU_CURSOR, PROMPT, Caller,
                                 DoorOnConsole, HeadlessDoor, PtyConnection, RecordedCall,
                                 make_remote_board)
from validation_support import snapshot, write

# What the caller has seen when the menu first waits for a key.
MENU = record_up_to("quit_at_the_menu", MENU_CURSOR)


class CarrierLossTest(unittest.TestCase):
    def start(self):
        self.board, _ = make_remote_board(self)
        self.before = snapshot(self.board)
        door = DoorOnConsole(self, self.board)
        self.assertEqual(door.caller.take_until(MENU_CURSOR), MENU)
        return door

    def test_a_caller_gone_after_a_key_ends_the_door_at_the_next_wait(self):
        door = self.start()
        door.caller.send(b"x")  # ignored by the menu, which waits again
        door.caller.close()
        door.tmux.wait_for("Loss of Carrier Detected!  Returning to BBS!")
        self.assertEqual(door.wait_exit(), 0)
        self.assertEqual(snapshot(self.board), self.before)

    def test_a_hang_up_signal_ends_a_wait_whose_caller_is_gone(self):
        door = self.start()
        pid = door.pid()
        door.caller.close()
        os.kill(pid, signal.SIGHUP)
        self.assertEqual(door.wait_exit(), 0)
        self.assertEqual(snapshot(self.board), self.before)


class RulesTest(unittest.TestCase):
    def test_a_hang_up_signal_during_the_countdown_ends_the_door(self):
        board, _ = make_remote_board(self, extra=("Rules.Dat",))
        before = snapshot(board)
        door = HeadlessDoor(self, board, bbs_keeps_line=True)
        self.assertEqual(door.caller.take_until(MENU_CURSOR), MENU)
        door.caller.send(b"b")
        door.caller.take_until(b"Seconds Before Continuing! ")
        os.kill(door.pid(), signal.SIGHUP)
        # Well before the countdown could have run out.
        self.assertEqual(door.wait_exit(timeout=10), 0)
        self.assertEqual(snapshot(board), before)


IAC, SB, SE, WILL, WONT, DO, DONT = 255, 250, 240, 251, 252, 253, 254
ECHO, SGA, TTYPE, NAWS, LINEMODE = 1, 3, 24, 31, 34


def telnet_decode(raw):
    """The caller's telnet client: the data bytes of `raw`, and the
    negotiations in it as (command, option) pairs (a subnegotiation as
    (SB, its bytes))."""
    data, commands = bytearray(), []
    i = 0
    while i < len(raw):
        byte = raw[i]
        if byte != IAC:
            data.append(byte)
            i += 1
        elif raw[i + 1] == IAC:
            data.append(IAC)
            i += 2
        elif raw[i + 1] in (WILL, WONT, DO, DONT):
            commands.append((raw[i + 1], raw[i + 2]))
            i += 3
        elif raw[i + 1] == SB:
            end = raw.index(bytes([IAC, SE]), i)
            commands.append((SB, raw[i + 2:end]))
            i = end + 2
        else:
            commands.append((raw[i + 1], None))
            i += 2
    return bytes(data), commands


class TelnetTest(unittest.TestCase):
    def test_negotiations_enter_and_character_255(self):
        board, _ = make_remote_board(self)
        write(board, "Intro.Dat", b"Welcome \xff aboard!" + CRLF)
        door = DoorOnConsole(self, board, kind="telnet")
        call = RecordedCall(door)

        raw = call.until(PROMPT)
        self.assertIn(b"Welcome \xff\xff aboard!", raw)
        self.assertEqual(telnet_decode(raw)[1], [(WILL, ECHO), (WILL, SGA), (DO, SGA)])

        # A client's opening moves, then Enter as CR LF: one key.
        call.send(bytes([IAC, DO, ECHO, IAC, DO, SGA, IAC, WILL, SGA, IAC, WILL, NAWS,
                         IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE, IAC, WILL, TTYPE,
                         IAC, DO, LINEMODE]) + b"\r\n")
        call.until(MENU_CURSOR)

        # In the sysop's chat every key of the caller is shown: Enter as CR
        # LF or CR NUL moves to the next row once, and character 255 (IAC
        # IAC) comes back as itself, doubled again on the line.
        door.tmux.wait_for("[ ] What Is Your Preference JANE ?")
        door.tmux.send_keys("F10")
        call.until(b" Chat Mode ")
        call.send(b"a\r\nb\r\x00c" + bytes([IAC, IAC]))
        call.until(b"c\xff\xff")
        door.tmux.send_keys("Escape")
        call.until(b" \b" + MENU_CURSOR)  # the menu repainted

        # Character 255 at the menu is a key like any other the menu ignores.
        call.send(bytes([IAC, IAC]) + b"q")
        call.finish(self, "telnet_session")
        # The client's offers the door cannot take are refused, once each;
        # what it had asked for itself is not answered again.
        commands = telnet_decode(call.stream)[1]
        self.assertEqual(sorted(commands[3:]), sorted([(DONT, NAWS), (DONT, TTYPE), (WONT, LINEMODE)]))


class SerialDeviceTest(unittest.TestCase):
    def test_a_session_on_a_pseudo_terminal(self):
        board, _ = make_remote_board(self)
        before = snapshot(board)
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        process = Headless(self, "tmark", os.ttyname(slave), args=["TMARK.CFG"], cwd=board,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        process.caller = Caller(PtyConnection(master))
        call = RecordedCall(process)
        # Raw mode: the line ends arrive untranslated, the stream is the
        # one of the same session on a socket.
        try:
            call.until(MENU_CURSOR)
            self.assertEqual(termios.tcgetattr(slave)[5], termios.B38400)
        finally:
            os.close(slave)  # the door's end of the line is then the last
        call.send(b"x\r")
        call.until(MENU_CURSOR)
        call.answer(MENU_CURSOR, b"q")
        call.finish(self, "quit_at_the_menu")
        self.assertEqual(snapshot(board), before)


if __name__ == "__main__":
    unittest.main()
