"""tmarkcfg end to end: the real build on an 80 x 25 terminal, typed at as a
sysop would, its files checked byte for byte."""

import os
import re
import subprocess
import unittest

from editor_support import FREE_SLOT, TMARKCFG, EditorRun
from tollmark_e2e import make_temp_dir, phone_file, phone_record

BANNER = [
    " " * 8 + " \u2553" + "\u2500" * 59 + "\u2556",
    " " * 8 + " \u2551" + " " * 4 + "   Tollmark Editor v1.0" + " " * 32 + "\u2551",
    " " * 8 + " \u2551" + " " * 59 + "\u2551",
    " " * 8 + " \u2551" + " " * 59 + "\u2551",
    " " * 8 + " \u2559" + "\u2500" * 59 + "\u255c",
]

MENU = "\n".join([
    "",
    "                      - [Configuration And Editor Menu] -",
    "",
    "[A] Add A Phone Number To Your Database",
    "[V] View Numbers In Your Database",
    "[D] Delete A Number From Your DataBase",
    "[E] Edit Your Config File",
    "",
    "Press Q Or Esc To Quit.",
    "",
    "[ ] Select - A V D E Q Or Esc ?",
])

CONFIG = b"SF\r\nC:\\BBS\r\nTHE BOARD\r\nJOHN DOE\r\n0\r\n20\r\n30\r\n"
PATH_PROMPT = "Input Path To BBS Door Drop Files [Ex: C:\\BBS]"

ALICE, BOB, CAROL, DAVE, ERIN = ("212-555-0100", "312-555-0199", "415-555-0123",
                                 "617-555-0142", "718-555-0177")


def digits(number):
    return number.replace("-", "")


def list_lines(numbers, first=1):
    return ["%d) %s" % (first + i, n) for i, n in enumerate(numbers)]


class EditorTestCase(unittest.TestCase):
    def start(self, files=None, env=None, directories=(), term=None):
        return EditorRun(self, files, directories, env, term=term)

    def start_at_menu(self, numbers):
        run = self.start({"TMARK.CFG": CONFIG, "PHONE.DAT": phone_file(numbers)})
        self.at_menu(run)
        return run

    def at_menu(self, run):
        run.wait_for("[ ] Select - A V D E Q Or Esc ?")
        run.wait_for_cursor(2, 16)  # column 2 of the window's row 11
        self.assertEqual(run.window(), MENU)

    def answer_wizard(self, run, path, board, sysop, baud_key, level, minutes):
        run.wait_for(PATH_PROMPT)
        run.type(path + "\r")
        run.wait_for("Input The Name Of Your BBS: ")
        run.type(board + "\r")
        run.wait_for("Input Your SysOp Name: ")
        run.type(sysop + "\r")
        run.wait_for("Enter Preference [A B C D E F G]: ")
        run.type(baud_key)
        run.wait_for("What Will Be The New Security Level For Validated Callers?: ")
        run.type(level + "\r")
        run.wait_for("How Many Additional Minutes Do Validated Callers Get?: ")
        run.type(minutes + "\r")
        run.wait_for("Is This Correct [Y/n]?: ")


class FirstStart(EditorTestCase):
    def test_empty_directory_creates_phone_file_and_runs_the_wizard(self):
        run = self.start()
        run.wait_for("TMARK.CFG Was Not Found, We Will Create It!")
        run.wait_for("<ENTER>")
        self.assertEqual(run.read("PHONE.DAT"), phone_record(FREE_SLOT))
        self.assertEqual(len(run.read("PHONE.DAT")), 13)
        rows = run.rows()
        self.assertEqual(rows[:5], BANNER)
        self.assertEqual(run.window(),
                         "\nTMARK.CFG Was Not Found, We Will Create It!\n\n\n<ENTER>")
        self.assertEqual(rows[23:], ["", ""])
        self.assertFalse(run.exists("TMARK.CFG"))

        run.type("x")
        run.wait_for(PATH_PROMPT)
        run.type("\r")  # an empty path is refused
        run.wait_for("Entry Incorrect... Try Again!")
        run.wait_for(PATH_PROMPT)
        self.answer_wizard(run, "c:\\bbs\\", "The Board", "John Doe", "a", "20", "30")
        self.assertFalse(run.exists("TMARK.CFG"))  # the menu is not shown yet either
        run.type("y")
        run.wait_for("TMARK.CFG Was Written In the Current Directory, See Program Docs On How To")
        self.assertEqual(run.read("TMARK.CFG"),
                         b"SF\r\nC:\\BBS\\\r\nTHE BOARD\r\nJOHN DOE\r\n0\r\n20\r\n30\r\n")
        self.assertEqual(run.window(),
                         "\nTMARK.CFG Was Written In the Current Directory, See Program Docs"
                         " On How To\nImplement TMARK\n\n"
                         "There Is No Rules.Dat Here: Callers Who Press B Are Validated At Once.\n"
                         "Copy And Edit The Demo Board's Intro.Dat, Rules.Dat And Valid.Dat.\n"
                         "\n<ENTER>")
        run.type(" ")
        self.at_menu(run)
        run.type("q")
        run.wait_for("GoodBye")
        self.assertEqual(run.exit_code(), 0)

    def test_existing_config_goes_straight_to_the_menu_untouched(self):
        config = b"sf\r\nwritten by hand\r\n"
        run = self.start({"TMARK.CFG": config, "PHONE.DAT": phone_file([ALICE])})
        self.at_menu(run)
        self.assertEqual(run.rows()[:5], BANNER)
        run.key("Escape")
        run.wait_for("GoodBye")
        self.assertEqual(run.exit_code(), 0)
        self.assertEqual(run.read("TMARK.CFG"), config)
        self.assertEqual(run.read("PHONE.DAT"), phone_file([ALICE]))


class Wizard(EditorTestCase):
    def test_review_shows_the_lines_and_n_asks_everything_again(self):
        run = self.start({"TMARK.CFG": CONFIG})
        self.at_menu(run)
        run.type("E")
        self.answer_wizard(run, "/home/bbs\\node1\\", "My Board 2", "Sys Op", "a", "7", "")
        self.assertEqual(run.window(), "\n".join([
            "",
            "Displayed Below Is The Configuration Info As it Will Be Written:",
            "",
            "SF", "/HOME/BBS\\NODE1\\", "MY BOARD 2", "SYS OP", "0", "7", "",
            "",
            "Is This Correct [Y/n]?:",
        ]))
        run.type("\rx")  # neither is an answer
        run.type("n")
        run.wait_for(PATH_PROMPT)
        self.assertEqual(run.read("TMARK.CFG"), CONFIG)

        self.answer_wizard(run, "d:\\door", "b", "s", "g", "$32", "sixty")
        run.type("Y")
        run.wait_for("Implement TMARK")
        self.assertEqual(run.read("TMARK.CFG"),
                         b"SF\r\nD:\\DOOR\r\nB\r\nS\r\n115200\r\n$32\r\nsixty\r\n")
        run.type(" ")
        self.at_menu(run)

    def test_baud_menu(self):
        run = self.start({"TMARK.CFG": CONFIG})
        self.at_menu(run)
        run.type("e")
        run.wait_for(PATH_PROMPT)
        run.type("p\rb\rs\r")
        run.wait_for("Enter Preference [A B C D E F G]: ")
        self.assertEqual(run.window(), "\n".join([
            "",
            "Select BAUD RATE In Which You Lock Your Communications Port?",
            "",
            '<A>      0    "Not Locked"',
            "<B>   2400", "<C>   9600", "<D>  19200", "<E>  38400", "<F>  57600", "<G> 115200",
            "",
            "Enter Preference [A B C D E F G]:",
        ]))
        run.type("h1")
        run.key("F7")
        run.type("d")
        run.wait_for("What Will Be The New Security Level")
        run.type("0\r\r")
        run.wait_for("Is This Correct [Y/n]?: ")
        run.type("y")
        run.wait_for("Implement TMARK")
        self.assertEqual(run.read("TMARK.CFG"), b"SF\r\nP\r\nB\r\nS\r\n19200\r\n0\r\n\r\n")


class WizardMends(EditorTestCase):
    TERMS = ("linux", "xterm", "screen", "xterm-256color")

    def test_a_level_the_door_refuses_is_asked_again_and_a_hand_set_bbs_type_stays(self):
        for term in self.TERMS:
            with self.subTest(term=term):
                run = self.start({"TMARK.CFG": b"GAP\r\n/home/bbs/node1\r\nB\r\nS\r\n0\r\n20\r\n30\r\n",
                                  "Rules.Dat": b"Be nice.\r\n"}, term=term)
                self.at_menu(run)
                run.type("e")
                run.wait_for(PATH_PROMPT)
                run.type("/home/bbs/node1\rThe Board\rThe Sysop\r")
                run.wait_for("Enter Preference [A B C D E F G]: ")
                run.type("a")
                for refused in ("", "NEWUSER", " 20"):
                    run.wait_for("What Will Be The New Security Level For Validated Callers?: ")
                    run.type(refused + "\r")
                    run.wait_for("Entry Incorrect... Try Again!")
                run.wait_for("What Will Be The New Security Level For Validated Callers?: ")
                run.type("25\r")
                run.wait_for("How Many Additional Minutes Do Validated Callers Get?: ")
                run.type("45\r")
                run.wait_for("Is This Correct [Y/n]?: ")
                self.assertEqual(run.window(), "\n".join([
                    "",
                    "Displayed Below Is The Configuration Info As it Will Be Written:",
                    "",
                    "GAP", "/HOME/BBS/NODE1", "THE BOARD", "THE SYSOP", "0", "25", "45",
                    "",
                    "BBS Type GAP Kept From The TMARK.CFG Found Here (Line 1, Set By Hand)",
                    "",
                    "Is This Correct [Y/n]?:",
                ]))
                run.type("y")
                run.wait_for("Implement TMARK")
                self.assertEqual(run.window(),
                                 "\nTMARK.CFG Was Written In the Current Directory, See Program Docs"
                                 " On How To\nImplement TMARK\n\n\n<ENTER>")
                self.assertEqual(run.read("TMARK.CFG"),
                                 b"GAP\r\n/HOME/BBS/NODE1\r\nTHE BOARD\r\nTHE SYSOP\r\n0\r\n25\r\n45\r\n")
                run.type(" ")
                self.at_menu(run)
                run.type("q")
                self.assertEqual(run.exit_code(), 0)


class PhoneNumbers(EditorTestCase):
    def test_add_fills_a_free_slot_appends_and_refuses_duplicates(self):
        run = self.start_at_menu([ALICE, FREE_SLOT, BOB])
        run.type("a")
        run.wait_for("Enter Phone Number To Add [ESC Quits]: ")
        self.assertEqual(run.window(), "\n".join(
            ["", "Entries: 3", "#  Phone Number", "\u2550" * 15] +
            list_lines([ALICE, FREE_SLOT, BOB]) +
            ["", "Enter Phone Number To Add [ESC Quits]:"]))

        run.type("4x1-5" + digits(CAROL)[3:])  # non-digits ignored, dashes by themselves
        run.wait_for("Is This Correct [Y/n]? ")
        self.assertEqual(run.window(), "\n" + CAROL + "\n\nIs This Correct [Y/n]?")
        run.type("y")
        run.wait_for("2) " + CAROL)
        self.assertEqual(run.read("PHONE.DAT"), phone_file([ALICE, CAROL, BOB]))

        run.type(digits(DAVE))
        run.wait_for("Is This Correct [Y/n]? ")
        run.type("Y")
        run.wait_for("4) " + DAVE)
        run.wait_for("Entries: 4")
        self.assertEqual(run.read("PHONE.DAT"), phone_file([ALICE, CAROL, BOB, DAVE]))

        run.type(digits(ALICE))
        run.wait_for("Is This Correct [Y/n]? ")
        run.type("y")
        run.wait_for(ALICE + " Already Exists In DataBase!")
        self.assertIn("Is This Correct [Y/n]? Y" + ALICE + " Already Exists In DataBase!",
                      run.window())
        row = next(i for i, r in enumerate(run.rows(), 1) if "Already Exists" in r)
        column = run.rows()[row - 1].index(ALICE) + 1
        self.assertEqual(run.style_at(column, row), ("2", True))  # the number blinks
        self.assertEqual(run.style_at(column + 13, row), ("A", False))
        run.type(" ")
        run.wait_for("Enter Phone Number To Add [ESC Quits]: ")

        listed = run.window()
        run.type(digits(ERIN))
        run.wait_for("Is This Correct [Y/n]? ")
        run.type("n")
        run.wait_for_window(listed)
        self.assertEqual(run.read("PHONE.DAT"), phone_file([ALICE, CAROL, BOB, DAVE]))

        listed = run.window()
        run.type("12")
        run.wait_for("[ESC Quits]: 12")
        run.key("Escape")  # after a digit: the list and the prompt again
        run.wait_for_window(listed)
        run.key("Escape")  # first: back to the menu
        self.at_menu(run)
        self.assertEqual(run.read("PHONE.DAT"), phone_file([ALICE, CAROL, BOB, DAVE]))

    def test_delete_turns_the_record_into_a_free_slot(self):
        run = self.start_at_menu([ALICE, BOB, CAROL])
        run.type("d")
        run.wait_for("Enter Phone Number To Remove: [Esc Quits]: ")
        run.type(digits(BOB))
        run.wait_for("Are You Sure You Want To Clear %s [Y/n]?: " % BOB)
        listed_prompt = "\n".join(["", "Entries: 3", "#  Phone Number", "\u2550" * 15] +
                                  list_lines([ALICE, BOB, CAROL]) +
                                  ["", "Enter Phone Number To Remove: [Esc Quits]:"])
        run.type("\r")
        run.key("F10")
        run.type("n")
        run.wait_for_window(listed_prompt)
        self.assertEqual(run.read("PHONE.DAT"), phone_file([ALICE, BOB, CAROL]))

        run.type(digits(BOB))
        run.wait_for("Are You Sure You Want To Clear %s [Y/n]?: " % BOB)
        run.type("y")
        run.wait_for("2) " + FREE_SLOT)
        self.assertIn("Entries: 3", run.window())
        self.assertEqual(run.read("PHONE.DAT"), phone_file([ALICE, FREE_SLOT, CAROL]))

        run.type(digits(DAVE))
        run.wait_for(DAVE + " Was Not Found")
        self.assertIn("[Esc Quits]: %s\n\n\n%s Was Not Found\n<ENTER>" % (DAVE, DAVE),
                      run.window())
        run.type(" ")
        run.wait_for_window(listed_prompt.replace("2) " + BOB, "2) " + FREE_SLOT))
        run.key("Escape")
        self.at_menu(run)
        self.assertEqual(run.read("PHONE.DAT"), phone_file([ALICE, FREE_SLOT, CAROL]))

    def test_list_of_25_pauses_before_records_10_and_20(self):
        numbers = ["555-000-%04d" % n for n in range(1, 26)]
        run = self.start_at_menu(numbers)
        header = ["", "Entries: 25", "#  Phone Number", "\u2550" * 15]
        run.type("v")
        run.wait_for("<ENTER>")
        self.assertEqual(run.window(),
                         "\n".join(header + list_lines(numbers[:9]) + ["", "<ENTER>"]))
        run.type(" ")
        run.wait_for("10) ")
        run.wait_for("<ENTER>")
        self.assertEqual(run.window(),
                         "\n".join(header + list_lines(numbers[9:19], 10) + ["", "<ENTER>"]))
        run.key("Enter")
        run.wait_for("25) ")
        run.wait_for("<ENTER>")
        self.assertEqual(run.window(),
                         "\n".join(header + list_lines(numbers[19:], 20) + ["", "<ENTER>"]))
        run.type("x")
        self.at_menu(run)


class Leaving(EditorTestCase):
    def test_q_and_esc_say_goodbye_with_exit_code_0(self):
        for keys in (["q"], ["Q"], ["Escape"], ["F10", "PageDown", "z", "q"]):
            with self.subTest(keys=keys):
                run = self.start({"TMARK.CFG": CONFIG})
                self.at_menu(run)
                for key in keys:
                    if len(key) == 1:
                        run.type(key)
                    else:
                        run.key(key)
                run.wait_for("GoodBye")
                self.assertEqual(run.exit_code(), 0)
                # The screen stays as the editor left it.
                rows = run.rows()
                self.assertEqual(rows[:5], BANNER)
                self.assertEqual(rows[5:8], ["", "GoodBye", ""])
                self.assertEqual(run.style_at(1, 7), ("G", True))
                self.assertEqual(run.names(), ["PHONE.DAT", "TMARK.CFG"])

    def test_directory_in_place_of_phone_file_is_a_fatal_file_error(self):
        run = self.start({"TMARK.CFG": CONFIG}, directories=["PHONE.DAT"])
        code = run.exit_code()
        shown = "\n".join(run.rows())
        match = re.search(r"Fatal file error (\d+)", shown)
        self.assertIsNotNone(match, shown)
        self.assertEqual(code, int(match.group(1)))
        self.assertNotEqual(code, 0)
        self.assertTrue(os.path.isdir(run.path("PHONE.DAT")))
        self.assertEqual(os.listdir(run.path("PHONE.DAT")), [])


class TwoEditors(EditorTestCase):
    """Two sysops at once on one PHONE.DAT: each editor writes only what the
    file still says when it writes, and says so when the file has changed."""

    REMOVE = "Enter Phone Number To Remove: [Esc Quits]: "
    ADD = "Enter Phone Number To Add [ESC Quits]: "

    def second_editor(self, first):
        second = EditorRun(self, directory=first.directory)
        self.at_menu(second)
        return second

    def delete(self, run, number):
        run.type("d")
        run.wait_for(self.REMOVE)
        run.type(digits(number))
        run.wait_for("Are You Sure You Want To Clear %s [Y/n]?: " % number)

    def add(self, run, number):
        run.type("a")
        run.wait_for(self.ADD)
        run.type(digits(number))
        run.wait_for("Is This Correct [Y/n]? ")

    def test_a_delete_confirmed_late_leaves_the_other_editors_number(self):
        first = self.start_at_menu([ALICE, BOB])
        self.delete(first, ALICE)
        # Meanwhile the second editor deletes the number and adds another,
        # which takes the freed slot.
        second = self.second_editor(first)
        self.delete(second, ALICE)
        second.type("y")
        second.wait_for("1) " + FREE_SLOT)
        second.key("Escape")
        self.at_menu(second)
        self.add(second, CAROL)
        second.type("y")
        second.wait_for("1) " + CAROL)
        first.type("y")
        first.wait_for(ALICE + " Was Not Found")
        self.assertEqual(first.read("PHONE.DAT"), phone_file([CAROL, BOB]))

    def test_the_same_number_confirmed_by_both_is_stored_once(self):
        first = self.start_at_menu([ALICE])
        self.add(first, DAVE)
        second = self.second_editor(first)
        self.add(second, DAVE)
        second.type("y")
        second.wait_for("2) " + DAVE)
        first.type("y")
        first.wait_for(DAVE + " Already Exists In DataBase!")
        self.assertEqual(first.read("PHONE.DAT"), phone_file([ALICE, DAVE]))


class NoTerminal(unittest.TestCase):
    def test_without_a_controlling_terminal(self):
        directory = make_temp_dir(self)
        result = subprocess.run([TMARKCFG], cwd=directory, stdin=subprocess.DEVNULL,
                                capture_output=True, start_new_session=True, timeout=30)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(os.listdir(directory), [])

    def test_with_an_unknown_terminal_type(self):
        directory = make_temp_dir(self)
        # script(1) gives the program a terminal of its own.
        env = dict(os.environ, TERM="unknown-xyz")
        result = subprocess.run(
            ["script", "-qec", TMARKCFG + " 2>stderr.txt", "/dev/null"], cwd=directory,
            env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        with open(os.path.join(directory, "stderr.txt"), "rb") as f:
            stderr = f.read()
        os.remove(os.path.join(directory, "stderr.txt"))
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertEqual(len(stderr.splitlines()), 1, stderr)
        self.assertEqual(os.listdir(directory), [])


if __name__ == "__main__":
    unittest.main()
