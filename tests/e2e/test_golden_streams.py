"""The caller's whole byte stream of each kind of session, compared byte for
byte with its record under tests/fixtures/streams/: the real tmark, the
caller on a socket handed over as COM1, and what each session leaves in
the board's files. The unit tests replay every record on the fake host's
virtual clock; here the rules' countdown runs its real 18 seconds, so only
one session with it is replayed (the validation with every display file;
the rules refused, the idle time-out and the time used up are the unit
tests' alone)."""

import os
import unittest

from remote_door_support import (AGREEMENT_QUESTION, ANSI_ANSWER, ANSI_PROBE, CALLER,
                                 COUNTDOWN_PROMPT, COUNTDOWN_TIMEOUT, MENU_CURSOR, PROMPT,
                                 DoorOnConsole, HeadlessDoor, RecordedCall, make_remote_board)
from tollmark_e2e import FIXTURE_NUMBER, dos_lines, phone_file, phone_record
from validation_support import date_stamps, fixture_door_info_lines, read, snapshot, write

DISPLAY_FILES = ("Intro.Dat", "Rules.Dat", "Valid.Dat")
CHAT_BANNER_END = b"]\x1b[1;1H\x1b[0;1;37;40m"  # the divider drawn, the sysop's half ready


class GoldenStreamTest(unittest.TestCase):
    def board(self, ansi=True, extra=()):
        self.board_dir, self.node = make_remote_board(self, ansi=ansi, extra=extra)
        return self.board_dir

    def headless_call(self, **board):
        board_dir = self.board(**board)
        self.before = snapshot(board_dir)
        return RecordedCall(HeadlessDoor(self, board_dir))

    def assert_board_unchanged(self):
        self.assertEqual(snapshot(self.board_dir), self.before)

    def assert_validated(self, phone_before):
        expected = fixture_door_info_lines()
        expected[1] = CALLER
        expected[4] = b"38400"
        expected[10] = b"20"
        expected[15] = b"1800"
        expected[38] = b"N/A"
        self.assertEqual(read(self.board_dir, "SFDOORS.DAT"), dos_lines(expected))
        self.assertEqual(read(self.board_dir, "PHONE.DAT"),
                         phone_before + phone_record(FIXTURE_NUMBER))
        self.assertIn(read(self.board_dir, "TMARK.LOG"),
                      {b"\xfe " + stamp.encode() + b" " + CALLER + b" Validated=Yes NewSec=20 \r\n"
                       for stamp in date_stamps()})

    def test_validated_with_every_display_file(self):
        call = self.headless_call(extra=DISPLAY_FILES)
        phone_before = read(self.board_dir, "PHONE.DAT")
        call.answer(PROMPT, b"\r")                      # Intro.Dat
        call.answer(MENU_CURSOR, b"b")
        call.answer(COUNTDOWN_PROMPT, b"\r", COUNTDOWN_TIMEOUT)
        call.answer(AGREEMENT_QUESTION, b"\r\x1bzy")    # only Y or N answers
        call.answer(PROMPT, b"\r")                      # after the upgrade
        call.answer(PROMPT, b"\r")                      # Valid.Dat
        call.finish(self, "validated_with_every_display_file")
        self.assert_validated(phone_before)

    def test_validated_without_display_files(self):
        # With the sysop's console, which the caller's stream never shows.
        board = self.board()
        phone_before = read(board, "PHONE.DAT")
        node_before = snapshot(self.node)
        door = DoorOnConsole(self, board)
        call = RecordedCall(door)
        call.until(MENU_CURSOR)
        door.tmux.wait_for("[ ] What Is Your Preference JANE ?")
        call.send(b"B")
        call.answer(PROMPT, b"\r")
        call.finish(self, "validated_without_display_files")
        self.assert_validated(phone_before)
        self.assertEqual(snapshot(self.node), node_before)

    def test_number_in_use(self):
        board = self.board()
        write(board, "PHONE.DAT", phone_file([b"000-000-0000", FIXTURE_NUMBER]))
        self.before = snapshot(board)
        call = RecordedCall(HeadlessDoor(self, board))
        call.answer(b" Press <ENTER> To Find Out Why?", b"\r")
        call.answer(PROMPT, b"\r")
        call.finish(self, "number_in_use")
        after = snapshot(board)
        self.assertIn(after.pop("TMARK.LOG"),
                      {b"\xfe " + stamp.encode() + b" " + CALLER + b" Validated=No \r\n"
                       for stamp in date_stamps()})
        self.assertEqual(after, self.before)

    def test_quit_at_the_menu(self):
        call = self.headless_call()
        call.answer(MENU_CURSOR, b"x\r")                # ignored: the menu asks again
        call.until(MENU_CURSOR)
        call.answer(MENU_CURSOR, b"q")
        call.finish(self, "quit_at_the_menu")
        self.assert_board_unchanged()

    def test_ansi_found_by_the_second_probe(self):
        call = self.headless_call(ansi=False)
        call.answer(ANSI_PROBE, ANSI_ANSWER)
        call.answer(ANSI_PROBE, ANSI_ANSWER)
        call.answer(MENU_CURSOR, b"q")
        call.finish(self, "ansi_found_by_the_second_probe")
        self.assert_board_unchanged()

    def test_no_ansi_terminal(self):
        call = self.headless_call(ansi=False)
        call.answer(PROMPT, b"x")
        call.finish(self, "no_ansi_terminal", exit_code=255)
        self.assert_board_unchanged()

    def test_phone_database_missing(self):
        board = self.board()
        os.remove(os.path.join(board, "PHONE.DAT"))
        self.before = snapshot(board)
        call = RecordedCall(HeadlessDoor(self, board))
        call.finish(self, "phone_database_missing", exit_code=255)
        self.assert_board_unchanged()

    def test_sysop_chat(self):
        door = DoorOnConsole(self, self.board())
        call = RecordedCall(door)
        call.until(MENU_CURSOR)
        door.tmux.wait_for("[ ] What Is Your Preference JANE ?")
        door.tmux.send_keys("F10")
        call.until(CHAT_BANNER_END)
        door.tmux.send_text("Hello")
        call.until(b"Hello")
        call.send(b"hi\r")
        call.until(b"\x1b[13;1H")                      # the caller's next row
        door.tmux.send_keys("Enter")
        call.until(b"\x1b[2;1H")                       # the sysop's next row
        door.tmux.send_text("Bye")
        call.until(b"Bye")
        door.tmux.send_keys("Escape")
        call.answer(b" \b" + MENU_CURSOR, b"q")         # the menu repainted
        call.finish(self, "sysop_chat")


if __name__ == "__main__":
    unittest.main()
