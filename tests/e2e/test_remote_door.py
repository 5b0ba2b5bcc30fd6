"""The validation door with a remote caller: the real tmark, the caller on a
socket handed over as COM1 (fd:3, telnet:3) or on a pseudo-terminal named
as the serial device, the sysop's console on tmux where it matters. The
caller's byte stream is compared piece by piece with what the door's
screens send."""

import os
import pty
import signal
import subprocess
import termios
import unittest

from line_support import Headless, read_until
from remote_door_support import (ANSI_PROBE, BELL, CALLER, CLEAR, CRLF, DoorOnConsole,
                                 HeadlessDoor, agreement_question, at, colour, main_menu,
                                 make_remote_board, press_enter_prompt, progress_screen,
                                 rules_and_countdown, write_line)
from validation_support import (FIXTURE_NUMBER, date_stamps, fixture_door_info_lines,
                                phone_record, read, snapshot, write)

MENU_CURSOR = at(25, 12)
PROMPT = b" Press <ENTER> To Continue "
ANSI_ANSWER = b"\x1b[1;1R"
# The countdown alone takes about 18 seconds.
COUNTDOWN_TIMEOUT = 60


class RemoteValidationTest(unittest.TestCase):
    def test_a_remote_caller_is_validated(self):
        board, node = make_remote_board(self)
        phone_before = read(board, "PHONE.DAT")
        node_before = snapshot(node)
        door = DoorOnConsole(self, board)
        caller = door.caller

        # The introduction's clear screen (no Intro.Dat), then the menu.
        self.assertEqual(caller.take_until(MENU_CURSOR), CLEAR + main_menu())
        door.tmux.wait_for("[ ] What Is Your Preference JANE ?")
        caller.send(b"b")
        self.assertEqual(caller.take_until(PROMPT), b"B" + progress_screen())
        caller.send(b"\r")
        # The clear screens after the prompt and of the missing Valid.Dat,
        # then the exit handler's grey on black; the door is gone.
        self.assertEqual(caller.take_to_end(), CLEAR + CLEAR + colour(7, 0))
        self.assertEqual(door.wait_exit(), 0)

        expected = fixture_door_info_lines()
        expected[1] = CALLER
        expected[4] = b"38400"
        expected[10] = b"20"
        expected[15] = b"1800"
        expected[38] = b"N/A"
        self.assertEqual(read(board, "SFDOORS.DAT"), b"".join(line + CRLF for line in expected))
        self.assertEqual(read(board, "PHONE.DAT"), phone_before + phone_record(FIXTURE_NUMBER))
        self.assertIn(read(board, "TMARK.LOG"),
                      {b"\xfe " + stamp.encode() + b" " + CALLER + b" Validated=Yes NewSec=20 \r\n"
                       for stamp in date_stamps()})
        self.assertEqual(snapshot(node), node_before)


class AnsiDetectionTest(unittest.TestCase):
    CHECK_LINE = b"\x0c" + b"Please Wait While We Check For ANSI Terminal" + CRLF

    def start(self):
        self.board, _ = make_remote_board(self, ansi=False)
        self.before = snapshot(self.board)
        door = DoorOnConsole(self, self.board)
        self.assertEqual(door.caller.take_until(ANSI_PROBE), self.CHECK_LINE + ANSI_PROBE)
        return door

    def test_a_terminal_that_answers_goes_on_to_the_menu(self):
        door = self.start()
        caller = door.caller
        caller.send(ANSI_ANSWER)
        self.assertEqual(caller.take_until(ANSI_PROBE), ANSI_PROBE)
        caller.send(ANSI_ANSWER)
        # From now on in colour: the local colour never changed meanwhile.
        self.assertEqual(caller.take_until(MENU_CURSOR), CLEAR + main_menu())
        caller.send(b"q")
        self.assertEqual(caller.take_to_end(), b"Q" + CLEAR + colour(7, 0))
        self.assertEqual(door.wait_exit(), 0)
        self.assertEqual(snapshot(self.board), self.before)

    def test_a_terminal_that_does_not_answer_is_sent_away(self):
        door = self.start()
        caller = door.caller
        self.assertEqual(caller.take_until(ANSI_PROBE), ANSI_PROBE)
        self.assertEqual(
            caller.take_until(PROMPT),
            b"\x0c" + CRLF
            + b"You Must Have ANSI Terminal Emulation Enabled To Use This Door, Properly" + CRLF
            + b"Configure Your Communications Software And Call Back!" + CRLF + PROMPT)
        caller.send(b"x")
        self.assertEqual(caller.take_to_end(), b"")
        self.assertEqual(door.wait_exit(), 255)
        self.assertEqual(snapshot(self.board), self.before)


class CarrierLossTest(unittest.TestCase):
    def start(self):
        self.board, _ = make_remote_board(self)
        self.before = snapshot(self.board)
        door = DoorOnConsole(self, self.board)
        self.assertEqual(door.caller.take_until(MENU_CURSOR), CLEAR + main_menu())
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
    def start(self):
        self.board, _ = make_remote_board(self, extra=("Rules.Dat",))
        self.before = snapshot(self.board)
        door = HeadlessDoor(self, self.board, bbs_keeps_line=True)
        self.assertEqual(door.caller.take_until(MENU_CURSOR), CLEAR + main_menu())
        door.caller.send(b"b")
        return door

    def test_refusing_the_rules_hangs_up(self):
        door = self.start()
        caller = door.caller
        rules = read(self.board, "Rules.Dat").split(CRLF)[:-1]
        self.assertEqual(len(rules), 3)
        # The countdown stands on row 4, below the three lines of rules.
        self.assertEqual(caller.take_until(b" <ENTER> To Continue", COUNTDOWN_TIMEOUT),
                         b"B" + rules_and_countdown(rules, 4))
        caller.send(b"\r")
        self.assertEqual(caller.take_until(b"[Y/n]? "), agreement_question())
        caller.send(b"\rx")  # only Y or N answers
        caller.send(b"n")
        self.assertEqual(caller.take_until(PROMPT),
                         CLEAR + colour(15, 0) + write_line(b"", 15, 0) + BELL
                         + b"You Are Going To Be Disconnected!" + write_line(b"", 15, 0) * 2
                         + press_enter_prompt())
        caller.send(b"\r")
        # The BBS still holds its copy of the connection: the end of the
        # line comes from the door hanging up.
        self.assertEqual(caller.take_to_end(), b"")
        self.assertEqual(door.wait_exit(), 0)
        self.assertEqual(snapshot(self.board), self.before)

    def test_a_hang_up_signal_during_the_countdown_ends_the_door(self):
        door = self.start()
        door.caller.take_until(b"Seconds Before Continuing! ")
        os.kill(door.pid(), signal.SIGHUP)
        # Well before the countdown could have run out.
        self.assertEqual(door.wait_exit(timeout=10), 0)
        self.assertEqual(snapshot(self.board), self.before)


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
        intro = b"Welcome \xff aboard!"
        write(board, "Intro.Dat", intro + CRLF)
        door = DoorOnConsole(self, board, kind="telnet")
        caller = door.caller
        received = []

        def take(expected):
            raw = caller.take_until(expected)
            data, commands = telnet_decode(raw)
            received.extend(commands)
            return raw, data

        raw, data = take(PROMPT)
        self.assertEqual(data, CLEAR + write_line(intro, 7, 0) + at(1, 23) + press_enter_prompt())
        self.assertIn(b"Welcome \xff\xff aboard!", raw)
        self.assertEqual(received, [(WILL, ECHO), (WILL, SGA), (DO, SGA)])

        # A client's opening moves, then Enter as CR LF: one key.
        caller.send(bytes([IAC, DO, ECHO, IAC, DO, SGA, IAC, WILL, SGA, IAC, WILL, NAWS,
                           IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE, IAC, WILL, TTYPE,
                           IAC, DO, LINEMODE]) + b"\r\n")
        _, data = take(MENU_CURSOR)
        self.assertEqual(data, main_menu(colour_before=(15, 0)))

        # In the sysop's chat every key of the caller is shown: Enter as CR
        # LF or CR NUL moves to the next row once, and character 255 (IAC
        # IAC) comes back as itself, doubled again on the line.
        door.tmux.send_keys("F10")
        take(b" Chat Mode ")
        caller.send(b"a\r\nb\r\x00c" + bytes([IAC, IAC]))
        raw, data = take(b"c\xff\xff")
        self.assertEqual(data, colour(14, 0) + b"]" + at(1, 1) + colour(15, 0)
                         + colour(11, 0) + at(1, 12) + b"a" + at(1, 13) + b"b" + at(1, 14)
                         + b"c\xff")
        door.tmux.send_keys("Escape")
        door.tmux.wait_for(lambda screen: "Chat Mode" not in screen and "Begin Validation?" in screen)
        caller.take_until(b"Begin Validation?")

        # Character 255 at the menu is a key like any other the menu ignores.
        caller.send(bytes([IAC, IAC]) + b"q")
        raw = caller.take_to_end()
        data, commands = telnet_decode(raw)
        received.extend(commands)
        self.assertTrue(data.endswith(b"Q" + CLEAR + colour(7, 0)), data)
        self.assertEqual(door.wait_exit(), 0)
        # The client's offers the door cannot take are refused, once each;
        # what it had asked for itself is not answered again.
        self.assertEqual(sorted(received[3:]), sorted([(DONT, NAWS), (DONT, TTYPE),
                                                       (WONT, LINEMODE)]))


class SerialDeviceTest(unittest.TestCase):
    def test_a_session_on_a_pseudo_terminal(self):
        board, _ = make_remote_board(self)
        before = snapshot(board)
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        process = Headless(self, "tmark", os.ttyname(slave), args=["TMARK.CFG"], cwd=board,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        # Raw mode: the line ends of the menu arrive untranslated.
        self.assertEqual(read_until(master, MENU_CURSOR), CLEAR + main_menu())
        self.assertEqual(termios.tcgetattr(slave)[5], termios.B38400)
        os.write(master, b"q")
        self.assertEqual(read_until(master, b"Q" + CLEAR + colour(7, 0)),
                         b"Q" + CLEAR + colour(7, 0))
        self.assertEqual(process.wait_exit(), 0)
        self.assertEqual(snapshot(board), before)


if __name__ == "__main__":
    unittest.main()
