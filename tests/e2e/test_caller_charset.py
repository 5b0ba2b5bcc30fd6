"""The door's screens as the caller sees them on a real terminal emulator
(libvterm, xterm-like): a PC terminal (code page 437) and a UTF-8 terminal,
the door told the caller's charset (--charset=utf-8) or finding it out
(--charset=auto). Every case must show the same glyphs in the same cells:
the boxes, the progress track, the "■" lines of a display file, the chat
divider; and the screens start at the top (a clear is followed by a home).
The sysop's console is tmux; it shows the same glyphs whatever the caller's
charset."""

import unittest

import test_telnet_server
from caller_terminal_support import TerminalCaller
from remote_door_support import DoorOnConsole, make_remote_board
from tollmark_e2e import FIXTURE_NUMBER, Tmux, phone_record
from validation_support import read, write

PROBE = b"\x1b[6n\xc3\xa7\x1b[6n"

INTRO = (b"\xfe Welcome to the board \x03\r\n"
         b"\xfe Please read the rules \x10 \x01\r\n")
INTRO_ROWS = ("■ Welcome to the board ♥", "■ Please read the rules ► ☺")

TOP = "╔" + "═" * 77 + "╗"
BOTTOM = "╚" + "═" * 77 + "╝"
TITLE = "║ Tollmark." + " " * 56 + "Validation ║"
PROGRAM = "║" + " " * 32 + "Tollmark v1.0" + " " * 32 + "║"
PROMPT = " Press <ENTER> To Continue "
REFUSAL = (" The above phone number is reported as being in use by another caller to this",
           " BBS! Because of this you cannot be automatically validated. You will have",
           " limited access to look around, when you reach the main menu of the BBS, ",
           " leave a comment to the SysOp to request manual validation, be sure to provide",
           " enough information to be contacted.")
DIVIDER = "═" * 32 + "[ Chat Mode ]" + "═" * 35


def padded(text):
    return text.ljust(80)


class CharsetScreens:
    """The screens of one caller's charset; the classes below say which."""

    terminal = None  # what the caller's terminal speaks
    args = ()        # the door's options
    # What the caller types in chat, and what the screens show of it.
    typed = "Grüße ░▒▓ ab"
    shown = "Grüße ░▒▓ ab"

    def start(self, board):
        self.door = DoorOnConsole(self, board, args=self.args)
        self.caller = TerminalCaller(self, self.door.caller.connection, self.terminal)
        return self.caller

    def assert_rows(self, screen, first_row, rows):
        for offset, text in enumerate(rows):
            self.assertEqual(screen.row(first_row + offset), padded(text),
                             "row %d of\n%s" % (first_row + offset, screen))

    def assert_menu(self, screen):
        self.assert_rows(screen, 1, ("", TOP, PROGRAM, BOTTOM))
        self.assertTrue(all(screen.colour_at(column, 2) == 15 for column in range(1, 80)))
        for row, text in ((8, "[B] Begin Validation?"),
                          (10, "[Q] Quit To The BBS (Do Not Validate!)"),
                          (12, "[ ] What Is Your Preference JANE ?")):
            self.assertEqual(screen.text_at(24, row, len(text)), text, str(screen))

    def test_the_whole_validation(self):
        board, _ = make_remote_board(self)
        write(board, "Intro.Dat", INTRO)
        phone_before = read(board, "PHONE.DAT")
        caller = self.start(board)

        screen = caller.wait_for(PROMPT)
        self.assert_rows(screen, 1, INTRO_ROWS)
        self.assertEqual(screen.text_at(1, 23, len(PROMPT)), PROMPT)
        self.door.tmux.wait_for(INTRO_ROWS[0])
        self.assertEqual(self.door.tmux.text_at(1, 2, len(INTRO_ROWS[1])), INTRO_ROWS[1])

        caller.type("\r")
        screen = caller.wait_for(lambda s: s.cursor == (25, 12) and "JANE ?" in s.row(12))
        self.assert_menu(screen)
        self.door.tmux.wait_for(TOP)

        caller.type("b")
        screen = caller.wait_for(PROMPT)
        self.assert_rows(screen, 1, ("", TOP, TITLE, BOTTOM, "", " Validation In Progress!", ""))
        self.assertEqual(screen.row(8), padded("          Progress Indicator - " + "█" * 39 + " -DONE!"))
        self.assertEqual(screen.colour_at(32, 8), 4)
        self.assertEqual(screen.row(10), padded(" New Security Level Assigned - 20"))
        self.assertEqual(screen.row(12), padded("     Additional Time Granted - 30"))
        self.assertEqual(screen.row(14), padded(" Upgrade Complete"))
        self.assert_rows(screen, 16, (TOP, BOTTOM, PROMPT))

        caller.type("\r")
        caller.wait_end()
        self.assertEqual(self.door.wait_exit(), 0)
        self.assertEqual(read(board, "PHONE.DAT"), phone_before + phone_record(FIXTURE_NUMBER))
        # Only a door told to find out asks the terminal.
        self.assertEqual(PROBE in caller.received, "--charset=auto" in self.args)

    def test_the_refusal(self):
        board, _ = make_remote_board(self)
        write(board, "PHONE.DAT", phone_record(FIXTURE_NUMBER))
        caller = self.start(board)

        screen = caller.wait_for("Press <ENTER> To Find Out Why?")
        self.assert_rows(screen, 1, ("", TOP, PROGRAM, BOTTOM))
        caller.type("\r")
        screen = caller.wait_for(PROMPT)
        self.assert_rows(screen, 1, ("", TOP, TITLE, BOTTOM, "", " Sorry JANE,", "",
                                     " " + FIXTURE_NUMBER.decode(), "") + REFUSAL
                         + ("", "", TOP, BOTTOM, PROMPT))
        self.assertEqual(screen.colour_at(2, 8), 4)
        self.door.tmux.wait_for(REFUSAL[0])
        self.assertEqual(self.door.tmux.text_at(1, 3, len(TITLE)), TITLE)

        caller.type("\r")
        caller.wait_end()
        self.assertEqual(self.door.wait_exit(), 0)

    def test_the_chat_screen(self):
        board, _ = make_remote_board(self)
        caller = self.start(board)
        self.assert_menu(caller.wait_for(lambda s: s.cursor == (25, 12)))
        self.door.tmux.wait_for("What Is Your Preference JANE ?")

        self.door.tmux.send_keys("F10")
        screen = caller.wait_for("[ Chat Mode ]")
        # The menu is gone: the form feed alone only moves an xterm down.
        self.assert_rows(screen, 1, ("",) * 10 + (DIVIDER,) + ("",) * 14)
        self.assertEqual(screen.colour_at(1, 11), 14)
        self.assertEqual(screen.colour_at(35, 11), 10)
        self.assertEqual(screen.cursor, (1, 1))

        caller.type(self.typed)
        screen = caller.wait_for(lambda s: s.row(12).startswith(self.shown))
        self.assertEqual(screen.row(12), padded(self.shown))
        self.door.tmux.wait_for(self.shown)
        self.door.tmux.send_text("hello")
        self.assertEqual(caller.wait_for("hello").row(1), padded("hello"))

        self.door.tmux.send_keys("Escape")
        screen = caller.wait_for(lambda s: "Chat Mode" not in str(s) and s.cursor == (25, 12))
        self.assert_menu(screen)
        caller.type("q")
        caller.wait_end()
        self.assertEqual(self.door.wait_exit(), 0)


class PcTerminalTest(CharsetScreens, unittest.TestCase):
    terminal = "cp437"


class Utf8TerminalTest(CharsetScreens, unittest.TestCase):
    terminal = "utf-8"
    args = ("--charset=utf-8",)
    # The euro sign has no PC form: it arrives as nothing, not as three keys.
    typed = "Grüße ░▒▓ a€b"


class Utf8TerminalFoundOutTest(Utf8TerminalTest):
    args = ("--charset=auto",)


class PcTerminalFoundOutTest(PcTerminalTest):
    args = ("--charset=auto",)


class TelnetDoorServerTest(unittest.TestCase):
    """The telnet door server with --charset=auto, and the plain telnet
    client on tmux (a UTF-8 terminal) as the caller."""

    def test_a_telnet_caller_on_a_utf8_terminal_sees_the_boxes(self):
        board, _ = make_remote_board(self)
        port = test_telnet_server.start_door_server(self, board, "TMARK.CFG", "--charset=auto")
        caller = Tmux(["telnet", "127.0.0.1", str(port)])
        self.addCleanup(caller.kill)
        # The server makes each caller a guest of its own.
        caller.wait_for("What Is Your Preference Guest ?")
        rows = caller.lines()
        self.assertEqual(rows[1:4], [padded(TOP), padded(PROGRAM), padded(BOTTOM)])
        self.assertEqual(caller.text_at(24, 8, 21), "[B] Begin Validation?")
        caller.send_text("q")
        caller.wait_for("Connection closed by foreign host")


if __name__ == "__main__":
    unittest.main()
