"""The validation door end to end: the real tmark with local log-on on a
real terminal, in a scratch board directory."""

import os
import unittest

from tollmark_e2e import FIXTURE_NUMBER, dos_lines, phone_record
from validation_support import (CALLER, date_stamps, fixture_door_info_lines, make_board, read,
                                snapshot, start_door, write)


class NewCallerTest(unittest.TestCase):
    def test_validated_without_rules(self):
        board = make_board(self)
        phone_before = read(board, "PHONE.DAT")
        tmux = start_door(self, board)
        screen = tmux.wait_for("Begin Validation?")
        self.assertIn("Tollmark v1.0", screen)
        self.assertIn("[ ] What Is Your Preference Jane ?", screen)
        tmux.send_text("b")
        screen = tmux.wait_for("Press <ENTER> To Continue")
        self.assertNotIn("Do You Agree", screen)
        self.assertEqual(tmux.text_at(32, 8, 39), "\u2588" * 39)
        self.assertEqual(tmux.text_at(72, 8, 6), "-DONE!")
        self.assertEqual(tmux.text_at(1, 10, 33), " New Security Level Assigned - 20")
        self.assertEqual(tmux.text_at(1, 12, 33), "     Additional Time Granted - 30")
        self.assertEqual(tmux.text_at(2, 14, 16), "Upgrade Complete")
        tmux.send_keys("Enter")
        self.assertEqual(tmux.wait_exit(), 0)

        expected = fixture_door_info_lines()
        expected[1] = CALLER.encode()
        expected[4] = b"0"
        expected[10] = b"20"
        expected[15] = b"1800"
        expected[38] = b"N/A"
        self.assertEqual(read(board, "SFDOORS.DAT"), dos_lines(expected))
        self.assertEqual(read(board, "PHONE.DAT"), phone_before + phone_record(FIXTURE_NUMBER))
        log = read(board, "TMARK.LOG")
        self.assertIn(log, {b"\xfe " + stamp.encode() + b" Jane Local Validated=Yes NewSec=20 \r\n"
                            for stamp in date_stamps()})

    def test_intro_and_valid_files_are_shown(self):
        board = make_board(self, extra=("Intro.Dat", "Valid.Dat"))
        tmux = start_door(self, board)
        tmux.wait_for("Welcome to the validation door of THE LIGHTHOUSE BBS.")
        self.assertEqual(tmux.text_at(1, 23, 27), " Press <ENTER> To Continue ")
        tmux.send_keys("Enter")
        tmux.wait_for("Begin Validation?")
        tmux.send_text("B")
        tmux.wait_for("Upgrade Complete")
        tmux.send_keys("Enter")
        tmux.wait_for("You are now a validated member. Enjoy!")
        self.assertEqual(tmux.text_at(1, 23, 27), " Press <ENTER> To Continue ")
        self.assertTrue(os.path.exists(os.path.join(board, "TMARK.LOG")))
        tmux.send_keys("Enter")
        self.assertEqual(tmux.wait_exit(), 0)


class RefusedOrQuitTest(unittest.TestCase):
    def test_number_in_use(self):
        board = make_board(self)
        write(board, "PHONE.DAT", read(board, "PHONE.DAT") + phone_record(FIXTURE_NUMBER))
        before = snapshot(board)
        tmux = start_door(self, board)
        screen = tmux.wait_for("Press <ENTER> To Find Out Why?")
        self.assertIn(" Hello Jane Local, you are NOT eligible for automatic upgrade at this time.", screen)
        tmux.send_keys("Enter")
        screen = tmux.wait_for("enough information to be contacted.")
        self.assertIn(" Sorry Jane,", screen)
        self.assertIn(" 555-246-8100", screen)
        for line in (" The above phone number is reported as being in use by another caller to this",
                     " BBS! Because of this you cannot be automatically validated. You will have",
                     " limited access to look around, when you reach the main menu of the BBS,",
                     " leave a comment to the SysOp to request manual validation, be sure to provide",
                     " enough information to be contacted."):
            self.assertIn(line, screen)
        tmux.send_keys("Enter")
        self.assertEqual(tmux.wait_exit(), 0)
        after = snapshot(board)
        log = after.pop("TMARK.LOG")
        self.assertEqual(after, before)
        self.assertIn(log, {b"\xfe " + stamp.encode() + b" Jane Local Validated=No \r\n"
                            for stamp in date_stamps()})

    def test_quit_at_the_menu(self):
        board = make_board(self)
        before = snapshot(board)
        tmux = start_door(self, board)
        tmux.wait_for("Begin Validation?")
        tmux.send_keys("Enter")
        tmux.send_text("xz")
        tmux.send_text("q")
        self.assertEqual(tmux.wait_exit(), 0)
        self.assertEqual(snapshot(board), before)


class HaltTest(unittest.TestCase):
    def test_missing_phone_database(self):
        board = make_board(self, without=("PHONE.DAT",))
        tmux = start_door(self, board)
        self.assertEqual(tmux.wait_exit(), 255)
        screen = tmux.capture()
        self.assertIn("\u25a0 PHONE.DAT Was Not Found!", screen)
        self.assertIn("\u25a0 Halting!!!", screen)
        self.assertFalse(os.path.exists(os.path.join(board, "PHONE.DAT")))

    def test_missing_door_info_file(self):
        for without in (("SFDOORS.DAT",), ("SFDOORS.DAT", "PHONE.DAT")):
            with self.subTest(without=without):
                board = make_board(self, without=without)
                tmux = start_door(self, board)
                self.assertEqual(tmux.wait_exit(), 255)
                screen = tmux.capture()
                self.assertIn("\u25a0 Data file not found!", screen)
                self.assertIn("\u25a0 Halting!!!", screen)
                self.assertNotIn("PHONE.DAT", screen)
                self.assertFalse(os.path.exists(os.path.join(board, "TMARK.LOG")))


if __name__ == "__main__":
    unittest.main()
