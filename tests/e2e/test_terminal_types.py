"""Both programs on the terminals sysops sit at: the Linux console, plain
xterm and screen (eight colours), xterm-256color and tmux-256color, each as
tmux shows it. The colours of known cells, and the keys as each kind of
terminal sends them (VT220, xterm in normal and application mode, rxvt, the
Linux console, PuTTY, xterm's modifiers): the right key or nothing, never a
stored or selected byte."""

import os
import re
import shlex
import signal
import unittest

from editor_support import FREE_SLOT
from tollmark_e2e import (Style, Tmux, build_path, copy_tree, dos_lines, make_temp_dir,
                          parse_sgr_screen, phone_file, wait_until)

HERE = os.path.dirname(os.path.abspath(__file__))
DEMO = os.path.join(HERE, "..", "..", "demo")
TERMS = ("linux", "xterm", "screen", "xterm-256color", "tmux-256color")
EIGHT_COLOURS = ("linux", "xterm", "screen")
# PC colour order (black, blue, green, cyan, red, magenta, brown, grey) as
# the terminal's colour numbers.
PC_TO_TERMINAL = (0, 4, 2, 6, 1, 5, 3, 7)
CONFIG = dos_lines(["SF", "/BBS", "BOARD", "SYSOP", "0", "20", "30"])
MENU_PROMPT = "[ ] Select - A V D E Q Or Esc ?"


def pc_style(term, foreground, background=0):
    """How the terminal shows a PC colour: with eight colours a bright
    foreground is bold, and light grey on black (the 64th combination) is
    the terminal's own colours; with more it is a colour of its own."""
    colour = PC_TO_TERMINAL[foreground & 7]
    bright = foreground >= 8
    if term in EIGHT_COLOURS and (foreground & 7, background) == (7, 0):
        return Style(bold=bright)
    if term in EIGHT_COLOURS:
        return Style(fg=colour, bg=PC_TO_TERMINAL[background], bold=bright)
    return Style(fg=colour + (8 if bright else 0), bg=PC_TO_TERMINAL[background])


# Keys as terminals send them. The door acts on Home, F6 and F7; every other
# key here means nothing to either program.
HOME, F6, F7, NOTHING = "Home", "F6", "F7", None
KEYS = [
    ("Home, VT220 PuTTY tmux screen Linux", b"\x1b[1~", HOME),
    ("Home, xterm normal mode", b"\x1b[H", HOME),
    ("Home, xterm application mode", b"\x1bOH", HOME),
    ("Home, rxvt", b"\x1b[7~", HOME),
    ("End, VT220 PuTTY tmux screen Linux", b"\x1b[4~", NOTHING),
    ("End, xterm normal mode", b"\x1b[F", NOTHING),
    ("End, xterm application mode", b"\x1bOF", NOTHING),
    ("End, rxvt", b"\x1b[8~", NOTHING),
    ("F1, xterm", b"\x1bOP", NOTHING),
    ("F2, xterm", b"\x1bOQ", NOTHING),
    ("F3, xterm", b"\x1bOR", NOTHING),
    ("F4, xterm", b"\x1bOS", NOTHING),
    ("F1, VT220 PuTTY rxvt", b"\x1b[11~", NOTHING),
    ("F4, VT220 PuTTY rxvt", b"\x1b[14~", NOTHING),
    ("F1, Linux console", b"\x1b[[A", NOTHING),
    ("F3, Linux console", b"\x1b[[C", NOTHING),
    ("F5, Linux console", b"\x1b[[E", NOTHING),
    ("F5", b"\x1b[15~", NOTHING),
    ("F6", b"\x1b[17~", F6),
    ("F7", b"\x1b[18~", F7),
    ("F8", b"\x1b[19~", NOTHING),
    ("Up, normal mode", b"\x1b[A", NOTHING),
    ("Down, normal mode", b"\x1b[B", NOTHING),
    ("Right, application mode", b"\x1bOC", NOTHING),
    ("Left, application mode", b"\x1bOD", NOTHING),
    ("PgUp", b"\x1b[5~", NOTHING),
    ("Delete", b"\x1b[3~", NOTHING),
    ("Ctrl-Up, xterm", b"\x1b[1;5A", NOTHING),
    ("Ctrl-Left, xterm", b"\x1b[1;5D", NOTHING),
    ("Alt-Right, xterm", b"\x1b[1;3C", NOTHING),
    ("Shift-Down, xterm", b"\x1b[1;2B", NOTHING),
    ("Ctrl-Home, xterm", b"\x1b[1;5H", NOTHING),
    ("Ctrl-F5, xterm", b"\x1b[15;5~", NOTHING),
    ("Shift-F1, xterm", b"\x1b[1;2P", NOTHING),
    ("Ctrl-Up, rxvt", b"\x1bOa", NOTHING),
    ("Shift-Up, rxvt", b"\x1b[a", NOTHING),
    ("Ctrl-Home, rxvt", b"\x1b[7^", NOTHING),
    ("Ctrl-Up, older xterm", b"\x1bO5A", NOTHING),
    ("an unknown CSI sequence", b"\x1b[99;7q", NOTHING),
    ("an unknown SS3 sequence", b"\x1bOZ", NOTHING),
    ("a mouse report", b"\x1b[<0;3;4M", NOTHING),
]
F9 = b"\x1b[20~"
F10 = b"\x1b[21~"
# Every key of the table that is nothing to the editor, in one stream.
EDITOR_NOTHING = b"".join(data for _, data, _ in KEYS) + F9 + F10


def time_left(screen):
    match = re.search(r"Time Left : *(-?\d+)", screen)
    return int(match.group(1)) if match else None


def key_lines(tmux):
    return [line.strip() for line in tmux.lines() if line.startswith("key ")]


class TerminalTypeCase(unittest.TestCase):
    def start(self, command, cwd, term, width=80, height=25):
        tmux = Tmux(command, cwd=cwd, term=term, width=width, height=height,
                    env={"TMARK_COM1": None})
        self.addCleanup(tmux.kill)
        return tmux

    def assert_cells(self, tmux, expected):
        """`expected`: (column, row, character, style) of cells."""
        rows = parse_sgr_screen(tmux.capture(colours=True))
        for column, row, character, style in expected:
            self.assertEqual(rows[row - 1][column - 1], (character, style),
                             "column %d row %d" % (column, row))

    # --- the door ---
    def demo_door(self, term, **size):
        board = copy_tree(DEMO, make_temp_dir(self, prefix="tollmark-terminal-"))
        tmux = self.start([build_path("tmark"), "TMARK.CFG", "/L"], board, term, **size)
        tmux.wait_for("Please enter your name:")
        tmux.send_text("Jane Doe")
        tmux.send_keys("Enter")
        return tmux

    def echo_door(self, term):
        """The door runtime that echoes each key it reads ("key N")."""
        board = make_temp_dir(self, prefix="tollmark-terminal-")
        with open(os.path.join(board, "TMARK.CFG"), "wb") as f:
            f.write(CONFIG)
        tmux = self.start([build_path("runtime_echo"), "TMARK.CFG", "/L"], board, term)
        tmux.wait_for("Please enter your name:")
        tmux.send_text("Jane Doe")
        tmux.send_keys("Enter")
        tmux.wait_for("Runtime Echo")
        return tmux

    # --- the editor ---
    def editor(self, term, files=None, own_job=False):
        """tmarkcfg in a fresh directory holding `files`. `own_job`: run as
        a job of its own on the terminal, as from an interactive shell, so
        that Ctrl-C and Ctrl-\\ reach it and not the shell recording its exit
        code."""
        directory = make_temp_dir(self, prefix="tmarkcfg-terminal-")
        for name, data in (files or {}).items():
            with open(os.path.join(directory, name), "wb") as f:
                f.write(data)
        command = [build_path("tmarkcfg")]
        if own_job:
            command = "set -m; " + shlex.quote(command[0])
        tmux = self.start(command, directory, term)
        return tmux, directory

    def editor_at_menu(self, term, numbers=("212-555-0100",), own_job=False):
        tmux, directory = self.editor(term, {"TMARK.CFG": CONFIG, "PHONE.DAT": phone_file(numbers)},
                                      own_job)
        tmux.wait_for(MENU_PROMPT)
        return tmux, directory


class ColourTest(TerminalTypeCase):
    def test_the_doors_intro_art_and_menu_letters(self):
        for term in TERMS:
            with self.subTest(term=term):
                tmux = self.demo_door(term)
                tmux.wait_for("Press <ENTER> To Continue")
                self.assert_cells(tmux, [
                    (2, 2, "\u2554", pc_style(term, 11)),   # the box, light cyan
                    (26, 3, "W", pc_style(term, 15)),       # the title, white
                    (4, 6, "N", pc_style(term, 14)),        # yellow text
                    (4, 7, "T", pc_style(term, 7)),         # light grey on black
                    (4, 11, "\u25a0", pc_style(term, 10)),  # light green bullets
                    (2, 24, "J", pc_style(term, 0, 7)),     # the status line
                ])
                tmux.send_keys("Enter")
                tmux.wait_for("What Is Your Preference Jane ?")
                self.assert_cells(tmux, [
                    (24, 8, "[", pc_style(term, 14)),
                    (25, 8, "B", pc_style(term, 9)),
                    (28, 8, "B", pc_style(term, 12)),
                    (25, 10, "Q", pc_style(term, 9)),
                ])
                tmux.kill()

    def test_the_editors_banner_and_menu_letters(self):
        for term in TERMS:
            with self.subTest(term=term):
                tmux, _ = self.editor_at_menu(term)
                self.assert_cells(tmux, [
                    (10, 1, "\u2553", pc_style(term, 15)),
                    (10, 3, "\u2551", pc_style(term, 15)),
                    (18, 2, "T", pc_style(term, 14)),
                    (1, 9, "[", pc_style(term, 2)),
                    (2, 9, "A", pc_style(term, 5)),
                    (5, 9, "A", pc_style(term, 11)),
                    (1, 16, "[", pc_style(term, 15)),
                ])
                tmux.kill()


class DoorKeysTest(TerminalTypeCase):
    def test_each_encoding_is_its_key_or_nothing(self):
        for term in TERMS:
            with self.subTest(term=term):
                self.run_key_table(term)

    def run_key_table(self, term):
        tmux = self.echo_door(term)
        markers = [b"x", b"y"]
        tmux.send_bytes(markers[1])
        tmux.wait_for("key 121")
        for name, data, effect in KEYS:
            marker, previous = markers[0], markers[1]
            before = tmux.capture()
            tmux.send_bytes(data + marker)
            # The marker is read next: nothing else was echoed before it.
            wait_until(lambda: key_lines(tmux)[-1:] == ["key %d" % marker[0]],
                       what="the marker after %s" % name)
            self.assertEqual(key_lines(tmux)[-2], "key %d" % previous[0], name)
            if effect == HOME:
                help_before = "[F6] Take 5 Minutes" in before
                wait_until(lambda: ("[F6] Take 5 Minutes" in tmux.capture()) != help_before,
                           what="Home (%s) to switch the status line" % name)
            elif effect in (F6, F7):
                if "[F6] Take 5 Minutes" in before:
                    tmux.send_bytes(b"\x1b[1~")
                    tmux.wait_for("[HOME] For Help")
                    before = tmux.capture()
                change = -5 if effect == F6 else 5
                wait_until(lambda: time_left(tmux.capture()) in
                           (time_left(before) + change, time_left(before) + change - 1),
                           what="%s to change the time left" % name)
            markers.reverse()
        # A lone Esc is the Esc key, once the delay has passed.
        tmux.send_bytes(b"\x1b")
        wait_until(lambda: key_lines(tmux)[-1:] == ["key 27"], what="the lone Esc")
        # Esc followed at once by F9: Esc, then F9 ends the door.
        tmux.send_bytes(b"a")
        tmux.wait_for("key 97")
        tmux.send_bytes(b"\x1b" + F9)
        self.assertEqual(tmux.wait_exit(), 0)
        self.assertEqual(key_lines(tmux)[-2:], ["key 97", "key 27"])
        tmux.kill()

    def test_an_unknown_sequence_in_chat_does_not_end_it(self):
        for term in TERMS:
            with self.subTest(term=term):
                tmux = self.echo_door(term)
                tmux.send_bytes(F10)
                tmux.wait_for(" Chat Mode ")
                tmux.send_bytes(b"\x1b[99;7q" + b"hi" + b"\x1b[1;5A" + b"\x1bOZ" + b"!")
                wait_until(lambda: tmux.text_at(1, 1, 3) == "hi!", what="the sysop's typing")
                tmux.send_bytes(b"\x1b[1~")
                tmux.wait_for("[F6] Take 5 Minutes")
                self.assertIn(" Chat Mode ", tmux.capture())
                tmux.send_bytes(b"\x1b")
                wait_until(lambda: " Chat Mode " not in tmux.capture(), what="the end of chat")
                tmux.send_bytes(b"q")
                self.assertEqual(tmux.wait_exit(), 0)
                tmux.kill()


class EditorKeysTest(TerminalTypeCase):
    def test_the_menu_selects_nothing_on_any_of_them(self):
        for term in TERMS:
            with self.subTest(term=term):
                tmux, _ = self.editor_at_menu(term)
                tmux.send_bytes(EDITOR_NOTHING + b"v")
                screen = tmux.wait_for("Entries: 1")
                self.assertNotIn("GoodBye", screen)
                tmux.send_keys("Enter")
                tmux.wait_for(MENU_PROMPT)
                # Esc followed at once by F9: Esc leaves, F9 is nothing.
                tmux.send_bytes(b"\x1b" + F9)
                tmux.wait_for("GoodBye")
                self.assertEqual(tmux.wait_exit(), 0)
                tmux.kill()

    def test_the_wizard_stores_and_chooses_nothing_but_what_was_typed(self):
        for term in TERMS:
            with self.subTest(term=term):
                tmux, directory = self.editor(term, {"PHONE.DAT": phone_file([FREE_SLOT])})
                tmux.wait_for("Was Not Found, We Will Create It!")
                tmux.send_bytes(b" ")
                tmux.wait_for("Do Not Include Trailing")
                tmux.send_bytes(b"c:" + EDITOR_NOTHING + b"\\bbs\r")
                tmux.wait_for("Input The Name Of Your BBS:")
                tmux.send_bytes(b"board\x1b[1;5D\x1b[1~\r")
                tmux.wait_for("Input Your SysOp Name:")
                tmux.send_bytes(b"sysop\x1b[[A\r")
                tmux.wait_for("Enter Preference [A B C D E F G]:")
                tmux.send_bytes(EDITOR_NOTHING + b"c")
                tmux.wait_for("What Will Be The New Security Level")
                tmux.send_bytes(b"20\x1bOH\r")
                tmux.wait_for("How Many Additional Minutes")
                tmux.send_bytes(b"3\x1b[15~0\r")
                tmux.wait_for("Is This Correct [Y/n]?:")
                tmux.send_bytes(EDITOR_NOTHING + b"y")
                tmux.wait_for("Was Written In the Current Directory")
                with open(os.path.join(directory, "TMARK.CFG"), "rb") as f:
                    self.assertEqual(f.read(), b"SF\r\nC:\\BBS\r\nBOARD\r\nSYSOP\r\n9600\r\n"
                                               b"20\r\n30\r\n")
                tmux.kill()

    def test_a_phone_number_takes_digits_only(self):
        for term in TERMS:
            with self.subTest(term=term):
                tmux, directory = self.editor_at_menu(term)
                tmux.send_bytes(b"a")
                tmux.wait_for("Enter Phone Number To Add [ESC Quits]:")
                tmux.send_bytes(b"312" + b"\x1b[15~" + b"555" + EDITOR_NOTHING + b"0199")
                tmux.wait_for("Is This Correct [Y/n]?")
                self.assertIn("\n312-555-0199\n", tmux.capture())
                tmux.send_bytes(EDITOR_NOTHING + b"y")
                tmux.wait_for("2) 312-555-0199")
                with open(os.path.join(directory, "PHONE.DAT"), "rb") as f:
                    self.assertEqual(f.read(), phone_file(["212-555-0100", "312-555-0199"]))
                tmux.kill()


class EditorEndTest(TerminalTypeCase):
    def test_interrupted_the_cursor_goes_below_the_drawn_screen(self):
        for term in ("linux", "xterm-256color"):
            for end in ("C-c", "C-\\", signal.SIGTERM):
                with self.subTest(term=term, end=end):
                    keyed = isinstance(end, str)
                    tmux, _ = self.editor_at_menu(term, own_job=keyed)
                    if keyed:
                        tmux.send_keys(end)
                    else:
                        os.kill(tmux.program_pid(), end)
                    self.assertEqual(tmux.wait_exit(), 0)
                    # "[ ] Select" on row 16 stays whole; what follows goes
                    # on row 17.
                    self.assertEqual(tmux.text_at(1, 16, 31), MENU_PROMPT)
                    self.assertEqual(tmux.cursor(), (1, 17))
                    tmux.kill()

    def test_goodbye_leaves_the_cursor_below_it(self):
        tmux, _ = self.editor_at_menu("xterm")
        tmux.send_bytes(b"q")
        tmux.wait_for("GoodBye")
        self.assertEqual(tmux.wait_exit(), 0)
        self.assertEqual(tmux.cursor(), (1, 8))


if __name__ == "__main__":
    unittest.main()
