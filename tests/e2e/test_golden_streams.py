"""The caller's whole byte stream of each kind of session, compared byte for
byte with its record under tests/fixtures/streams/: the real tmark, the
caller on a socket handed over as COM1, each key sent only once the screen
that waits for it has arrived, so the stream does not depend on timing.
(Idle time-out and time used up are recorded on the fake host's virtual
clock by the unit tests.)"""

import os
import unittest

from golden_streams import assert_golden_stream
from remote_door_support import (ANSI_PROBE, DoorOnConsole, HeadlessDoor, at, colour,
                                 make_remote_board)
from validation_support import FIXTURE_NUMBER, phone_record, write

MENU_CURSOR = at(25, 12)
PROMPT = b" Press <ENTER> To Continue "
ANSI_ANSWER = b"\x1b[1;1R"
DISPLAY_FILES = ("Intro.Dat", "Rules.Dat", "Valid.Dat")
# The rules' countdown alone takes about 18 seconds.
COUNTDOWN_TIMEOUT = 60


class RecordedCall:
    """The caller's side of a session: every byte that arrives is kept, in
    order, from the connection to the end of the line."""

    def __init__(self, door):
        self.door = door
        self.stream = b""

    def until(self, expected, timeout=None):
        kwargs = {} if timeout is None else {"timeout": timeout}
        self.stream += self.door.caller.take_until(expected, **kwargs)

    def send(self, data):
        self.door.caller.send(data)

    def answer(self, expected, data, timeout=None):
        """Waits for the screen that ends with `expected`, then types."""
        self.until(expected, timeout)
        self.send(data)

    def finish(self, testcase, name, exit_code=0):
        self.stream += self.door.caller.take_to_end()
        testcase.assertEqual(self.door.wait_exit(), exit_code)
        assert_golden_stream(testcase, name, self.stream)


def headless_call(testcase, ansi=True, extra=(), number_in_use=False,
                  without_phone_database=False):
    board, _ = make_remote_board(testcase, ansi=ansi, extra=extra)
    if without_phone_database:
        os.remove(os.path.join(board, "PHONE.DAT"))
    if number_in_use:
        write(board, "PHONE.DAT", phone_record(b"000-000-0000") + phone_record(FIXTURE_NUMBER))
    return RecordedCall(HeadlessDoor(testcase, board))


class GoldenStreamTest(unittest.TestCase):
    def test_validated_with_every_display_file(self):
        call = headless_call(self, extra=DISPLAY_FILES)
        call.answer(PROMPT, b"\r")                      # Intro.Dat
        call.answer(MENU_CURSOR, b"b")
        call.answer(b" <ENTER> To Continue", b"\r", COUNTDOWN_TIMEOUT)
        call.answer(b"[Y/n]? ", b"\r\x1bzy")           # only Y or N answers
        call.answer(PROMPT, b"\r")                      # after the upgrade
        call.answer(PROMPT, b"\r")                      # Valid.Dat
        call.finish(self, "validated_with_every_display_file")

    def test_validated_without_display_files(self):
        call = headless_call(self)
        call.answer(MENU_CURSOR, b"B")
        call.answer(PROMPT, b"\r")
        call.finish(self, "validated_without_display_files")

    def test_number_in_use(self):
        call = headless_call(self, number_in_use=True)
        call.answer(b" Press <ENTER> To Find Out Why?", b"\r")
        call.answer(PROMPT, b"\r")
        call.finish(self, "number_in_use")

    def test_quit_at_the_menu(self):
        call = headless_call(self)
        call.answer(MENU_CURSOR, b"x\r")               # ignored: the menu asks again
        call.until(MENU_CURSOR)
        call.answer(MENU_CURSOR, b"q")
        call.finish(self, "quit_at_the_menu")

    def test_rules_refused(self):
        call = headless_call(self, extra=("Rules.Dat",))
        call.answer(MENU_CURSOR, b"b")
        call.answer(b" <ENTER> To Continue", b"\r", COUNTDOWN_TIMEOUT)
        call.answer(b"[Y/n]? ", b"n")
        call.answer(PROMPT, b"\r")
        # The door hangs up: the end of the line comes from the door.
        call.finish(self, "rules_refused")

    def test_ansi_found_by_the_second_probe(self):
        call = headless_call(self, ansi=False)
        call.answer(ANSI_PROBE, ANSI_ANSWER)
        call.answer(ANSI_PROBE, ANSI_ANSWER)
        call.answer(MENU_CURSOR, b"q")
        call.finish(self, "ansi_found_by_the_second_probe")

    def test_no_ansi_terminal(self):
        call = headless_call(self, ansi=False)
        call.answer(PROMPT, b"x")
        call.finish(self, "no_ansi_terminal", exit_code=255)

    def test_phone_database_missing(self):
        call = headless_call(self, without_phone_database=True)
        call.finish(self, "phone_database_missing", exit_code=255)

    def test_sysop_chat(self):
        board, _ = make_remote_board(self)
        door = DoorOnConsole(self, board)
        call = RecordedCall(door)
        call.until(MENU_CURSOR)
        door.tmux.wait_for("[ ] What Is Your Preference JANE ?")
        door.tmux.send_keys("F10")
        call.until(b"]" + at(1, 1) + colour(15, 0))
        door.tmux.send_text("Hello")
        call.until(b"Hello")
        call.send(b"hi\r")
        call.until(at(1, 13))
        door.tmux.send_keys("Enter")
        call.until(at(1, 2))
        door.tmux.send_text("Bye")
        call.until(b"Bye")
        door.tmux.send_keys("Escape")
        call.answer(b" \b" + MENU_CURSOR, b"q")
        call.finish(self, "sysop_chat")


if __name__ == "__main__":
    unittest.main()
