"""The door runtime on the real host, in an 80 x 25 terminal: start-up with
local log-on, the status line, the sysop keys and the start-up errors. The
program is runtime_echo, which echoes each key's code until 'q'."""

import os
import re
import unittest

from tollmark_e2e import Tmux, build_path, make_temp_dir, write_dos_lines

BLOCK = "\u25a0"  # character 254 of the PC character set


def write_config(directory, bbs_type="SF", drop_path=None, locked_baud="0", name="TMARK.CFG"):
    lines = [bbs_type, directory if drop_path is None else drop_path, "THE BOARD", "JOHN SYSOP",
             locked_baud, "20", "30"]
    return write_dos_lines(os.path.join(directory, name), lines)


def write_sfdoors(directory, com_port="1"):
    lines = ["1", "JOHN DOE", "x", "x", "2400", com_port, "45", "x", "x", "TRUE", "10"]
    lines += ["x"] * (23 - len(lines)) + ["0"]
    return write_dos_lines(os.path.join(directory, "SFDOORS.DAT"), lines)


def time_left(screen):
    match = re.search(r"Time Left : *(-?\d+)", screen)
    return int(match.group(1)) if match else None


class DoorRuntimeCase(unittest.TestCase):
    def setUp(self):
        self.board = make_temp_dir(self)

    def run_echo(self, *arguments):
        tmux = Tmux([build_path("runtime_echo")] + list(arguments), cwd=self.board)
        self.addCleanup(tmux.kill)
        return tmux


class LocalLogonTest(DoorRuntimeCase):
    def log_on(self, name="Jane Doe"):
        tmux = self.run_echo(write_config(self.board), "/L")
        tmux.wait_for(BLOCK + " Please enter your name:")
        self.assertIn(BLOCK + " Local Logon", tmux.lines()[0])
        tmux.send_text(name)
        tmux.send_keys("Enter")
        tmux.wait_for("Runtime Echo")
        return tmux

    def test_an_empty_name_asks_again_and_the_name_keeps_its_case(self):
        tmux = self.run_echo(write_config(self.board), "/l")
        tmux.wait_for(BLOCK + " Please enter your name:")
        tmux.send_keys("Enter")
        tmux.wait_for(lambda screen: screen.count(BLOCK + " Please enter your name:") == 2)
        tmux.send_text("jane Doe")
        tmux.send_keys("Enter")
        tmux.wait_for("Runtime Echo")
        self.assertEqual(tmux.text_at(2, 24, 9), "jane Doe ")

    def test_the_status_line_shows_the_caller_layout_at_its_columns(self):
        tmux = self.log_on()
        self.assertEqual(tmux.text_at(1, 24, 10), " Jane Doe ")
        self.assertEqual(tmux.text_at(34, 24, 12), "Runtime Echo")  # centred on column 40
        self.assertRegex(tmux.text_at(66, 24, 14), r"^Time On  : +\d+$")
        self.assertEqual(tmux.text_at(2, 25, 17), "Security Level: 0")
        self.assertEqual(tmux.text_at(33, 25, 15), "[HOME] For Help")
        self.assertEqual(tmux.text_at(52, 25, 7), "(LOCAL)")
        self.assertRegex(tmux.text_at(66, 25, 14), r"^Time Left : (60|59)$")
        # The door window above it is clear.
        self.assertEqual(tmux.lines()[0].strip(), "")

    def test_home_switches_between_the_two_layouts(self):
        tmux = self.log_on()
        tmux.send_keys("Home")
        tmux.wait_for("[F6] Take 5 Minutes")
        self.assertEqual(tmux.text_at(2, 24, 19), "[F6] Take 5 Minutes")
        self.assertEqual(tmux.text_at(30, 24, 21), "[ALT]+[D] Drop To DOS")
        self.assertEqual(tmux.text_at(65, 24, 14), "[F9] Quit Door")
        self.assertEqual(tmux.text_at(2, 25, 19), "[F7] Give 5 Minutes")
        self.assertEqual(tmux.text_at(30, 25, 15), "[F10] Chat Mode")
        self.assertNotIn("Jane Doe", tmux.lines()[23])

        tmux.send_keys("Home")
        tmux.wait_for("[HOME] For Help")
        self.assertEqual(tmux.text_at(2, 24, 9), "Jane Doe ")
        self.assertNotIn("[F6]", tmux.capture())
        self.assertNotIn("[F10]", tmux.capture())

    def test_f7_adds_five_minutes_to_the_time_left_at_once(self):
        tmux = self.log_on()
        before = time_left(tmux.capture())
        tmux.send_keys("F7")
        # Five more, or four when a minute of the session ended meanwhile.
        tmux.wait_for(lambda screen: time_left(screen) in (before + 5, before + 4))

    def test_keys_reach_the_door_and_q_ends_it(self):
        tmux = self.log_on()
        tmux.send_text("a")
        tmux.wait_for("key 97")
        tmux.send_text("q")
        self.assertEqual(tmux.wait_exit(), 0)

    def test_f9_ends_with_exit_code_zero_and_blank_status_rows(self):
        tmux = self.log_on()
        tmux.send_text("a")
        tmux.wait_for("key 97")
        tmux.send_keys("F9")
        self.assertEqual(tmux.wait_exit(), 0)
        rows = tmux.lines()
        self.assertEqual(rows[23].strip(), "")
        self.assertEqual(rows[24].strip(), "")
        self.assertEqual(tmux.cursor(), (1, 24))  # the console goes on below the door window


class StartupErrorTest(DoorRuntimeCase):
    def assert_startup_error(self, arguments, text):
        tmux = self.run_echo(*arguments)
        self.assertEqual(tmux.wait_exit(), 0)
        tmux.wait_for(BLOCK + text)

    def test_no_parameter(self):
        self.assert_startup_error([], " ERROR: Config file name not specified on command line!")

    def test_configuration_that_does_not_open(self):
        self.assert_startup_error(["missing.cfg"], " ERROR: Unable to open file 'missing.cfg'!")

    def test_configuration_with_a_rate_that_is_no_number(self):
        write_dos_lines(os.path.join(self.board, "BAD.CFG"), ["SF", self.board, "B", "S", "fast"])
        self.assert_startup_error(["BAD.CFG"], " Error in configuration file 'BAD.CFG'!")

    def test_unknown_bbs_type_shown_upper_cased_with_its_blanks(self):
        write_config(self.board, bbs_type=" sf")
        self.assert_startup_error(["TMARK.CFG"], " Error in configuration--invalid BBS type ' SF'!")

    def test_irq_out_of_range(self):
        write_config(self.board)
        write_sfdoors(self.board)
        self.assert_startup_error(["TMARK.CFG", "16"], " ERROR: Invalid Nonstandard IRQ!")
        self.assert_startup_error(["TMARK.CFG", "-1"], " ERROR: Invalid Nonstandard IRQ!")


if __name__ == "__main__":
    unittest.main()
