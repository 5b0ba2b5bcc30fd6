"""tmark --check TMARK.CFG on a good board and on each kind of broken one:
one report line per piece, each problem named, exit status 0 or 1, and no
file touched. The cases that need a file the door may not write run as an
unprivileged user."""

import os
import shutil
import stat
import subprocess
import unittest

from bbs_support import bbs_fixture, read, with_lines, write
from tollmark_e2e import build_path, dos_lines, fixture_path, make_temp_dir

AS_NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
GOOD_LINES = [b"SF", None, b"THE LIGHTHOUSE BBS", b"JOHN DOE", b"0", b"20", b"30"]


class CheckTest(unittest.TestCase):
    def board(self):
        """A door directory with its configuration, phone database and
        door information file; the drop directory beside it (Synchronet's
        SFDOORS.DAT)."""
        root = make_temp_dir(self, prefix="tollmark-check-")
        os.chmod(root, 0o755)
        door, drop = os.path.join(root, "door"), os.path.join(root, "drop")
        os.mkdir(door)
        os.mkdir(drop)
        self.configure(door, drop)
        for name in ("PHONE.DAT", "SFDOORS.DAT"):
            shutil.copy(fixture_path("validation", name), os.path.join(door, name))
        write(os.path.join(drop, "SFDOORS.DAT"), bbs_fixture("synchronet/SFDOORS.DAT"))
        write(os.path.join(door, "TMARK.LOG"), b"\xfe 03-07-96 JOHN DOE Validated=Yes NewSec=20 \r\n")
        return door, drop

    def configure(self, door, drop, **changes):
        lines = list(GOOD_LINES)
        lines[1] = drop.upper().encode()
        for number, text in changes.items():
            lines[int(number[4:]) - 1] = text
        write(os.path.join(door, "TMARK.CFG"), dos_lines(lines))

    def snapshot(self, *directories):
        return {os.path.join(d, name): (read(os.path.join(d, name)),
                                        os.stat(os.path.join(d, name)).st_mtime_ns)
                for d in directories for name in sorted(os.listdir(d))}

    def check(self, door, *options, line="stdio", as_nobody=False, config="TMARK.CFG"):
        """The report's lines and the exit status; nothing may change."""
        env = dict(os.environ)
        env.pop("TMARK_COM1", None)
        if line is not None:
            env["TMARK_COM1"] = line
        drop = os.path.join(os.path.dirname(door), "drop")
        before = self.snapshot(door, drop)
        command = (AS_NOBODY if as_nobody else []) + [build_path("tmark"), "--check", config]
        result = subprocess.run(command + list(options), cwd=door, env=env, capture_output=True,
                                timeout=60, stdin=subprocess.DEVNULL)
        self.assertEqual(result.stderr, b"")
        self.assertEqual(self.snapshot(door, drop), before, "the check changed a file")
        return result.stdout.decode("utf-8").splitlines(), result.returncode

    def assert_problem(self, lines, start, why):
        problems = [line for line in lines if " -- NOT USABLE: " in line]
        self.assertEqual(len(problems), 1, "\n".join(lines))
        subject, reason = problems[0].split(" -- NOT USABLE: ")
        self.assertTrue(subject.startswith(start), problems[0])
        self.assertIn(why, reason)
        self.assertEqual(lines[-1], "not usable: 1 problem")

    def test_a_good_board_is_usable(self):
        door, drop = self.board()
        lines, code = self.check(door, "--drop-dir=" + drop, "--moduser")
        self.assertEqual(code, 0, "\n".join(lines))
        self.assertEqual(lines, [
            'TMARK.CFG line 1 "SF": BBS type SF, the drop file SFDOORS.DAT',
            'TMARK.CFG line 2 "%s": directory of the drop files (not used: --drop-dir=%s)'
            % (drop.upper(), drop),
            'TMARK.CFG line 3 "THE LIGHTHOUSE BBS": name of the board (not used by the door)',
            'TMARK.CFG line 4 "JOHN DOE": name of the sysop (not used by the door)',
            'TMARK.CFG line 5 "0": rate the port is locked at: not locked',
            'TMARK.CFG line 6 "20": security level of a validated caller',
            'TMARK.CFG line 7 "30": extra minutes of a validated caller: 30',
            "drop file %s/SFDOORS.DAT: Osprey, security level 10, 60 minutes left, ANSI, "
            "COM1 at 38400" % drop,
            "line COM1: TMARK_COM1=stdio, the door's standard input and output",
            'door information file %s/SFDOORS.DAT: the caller\'s number (line 31) "503-555-0147", '
            "rewritten by a validation" % drop,
            "MODUSER.DAT: written after a validation as %s/MODUSER.DAT" % drop,
            "PHONE.DAT: 3 records",
            'TMARK.LOG: last line "\u25a0 03-07-96 JOHN DOE Validated=Yes NewSec=20 "',
            "usable: the door can serve a caller so",
        ])

    def test_each_kind_of_broken_board_is_named(self):
        def no_config(door, drop):
            os.remove(os.path.join(door, "TMARK.CFG"))

        def line(number, text):
            return lambda door, drop: self.configure(door, drop, **{"line%d" % number: text})

        def port(number):
            return lambda door, drop: write(
                os.path.join(drop, "SFDOORS.DAT"),
                with_lines(bbs_fixture("synchronet/SFDOORS.DAT"), {6: b"%d" % number}))

        def no_drop_file(door, drop):
            os.remove(os.path.join(drop, "SFDOORS.DAT"))

        def unreadable_drop_file(door, drop):
            write(os.path.join(drop, "SFDOORS.DAT"),
                  with_lines(bbs_fixture("synchronet/SFDOORS.DAT"), {11: b"ten"}))

        def no_door_info(door, drop):
            os.remove(os.path.join(door, "SFDOORS.DAT"))

        def no_phone_database(door, drop):
            os.remove(os.path.join(door, "PHONE.DAT"))

        cases = [
            # (what, breaks it, options, line, subject of the problem, why)
            ("no configuration", no_config, (), "stdio", "TMARK.CFG", "cannot be opened (error 2)"),
            ("a BBS type with a blank", line(1, b" SF"), (), "stdio", 'TMARK.CFG line 1 " SF"',
             "none of GAP, PCB, SF"),
            ("a locked rate that is no number", line(5, b"fast"), (), "stdio",
             'TMARK.CFG line 5 "fast"', "not a whole number"),
            ("a level that is no number", line(6, b"twenty"), (), "stdio",
             'TMARK.CFG line 6 "twenty"', "not a whole number; the door stops with"),
            ("a locked rate too large", line(5, b"99999999999"), (), "stdio",
             'TMARK.CFG line 5 "99999999999"', "out of range (-2147483648 to 2147483647)"),
            ("a level too large", line(6, b"99999999999"), (), "stdio",
             'TMARK.CFG line 6 "99999999999"', "out of range (-2147483648 to 2147483647); the door"),
            ("a level with a blank", line(6, b"20 "), (), "stdio",
             'TMARK.CFG line 6 "20 "', "not a whole number; the door stops with"),
            ("too many minutes", line(7, b"2000"), (), "stdio", 'TMARK.CFG line 7 "2000"',
             "the door would grant 1092"),
            ("no drop file", no_drop_file, (), "stdio", "drop file", "SFDOORS.DAT not found!"),
            ("a drop file the reader refuses", unreadable_drop_file, (), "stdio", "drop file",
             "ERROR reading from file: "),
            ("no line for the caller", None, (), None, "line COM1: TMARK_COM1 is not set",
             "set TMARK_COM1 to the caller's line"),
            ("a port the door has no line for", port(5), (), "stdio",
             "line: none (the drop file names port 5)",
             "the door would stop with \"ERROR: No line for COM5 (the caller's port): the "
             "door's lines are COM1-COM4, named by TMARK_COM1 to TMARK_COM4!\""),
            ("a device that is not there", None, (), "/dev/tollmark-no-such-port",
             "line COM1: TMARK_COM1=/dev/tollmark-no-such-port", "there is no such device"),
            ("no door information file", no_door_info, (), "stdio", "door information file",
             "Data file not found!"),
            ("no DOOR.SYS for --doorsys", None, ("--doorsys",), "stdio", "door information file",
             "Data file not found!"),
            ("no phone database", no_phone_database, (), "stdio", "PHONE.DAT",
             "run tmarkcfg in this directory"),
        ]
        for what, breaks, options, com1, subject, why in cases:
            with self.subTest(what):
                door, drop = self.board()
                if breaks:
                    breaks(door, drop)
                lines, code = self.check(door, *options, line=com1)
                self.assertEqual(code, 1, "\n".join(lines))
                self.assert_problem(lines, subject, why)

    def test_sf_with_line_2_naming_the_node_directory_suggests_drop_dir(self):
        # One SFDOORS.DAT is both the drop file (in line 2's directory) and
        # the door information file (in the door's): the check says how the
        # door finds it where the BBS wrote it.
        door, drop = self.board()
        os.remove(os.path.join(door, "SFDOORS.DAT"))
        lines, code = self.check(door)
        self.assertEqual(code, 1, "\n".join(lines))
        self.assert_problem(lines, "door information file",
                            "Data file not found!; there is a SFDOORS.DAT in %s, the directory of "
                            "line 2: give the door --drop-dir=%s to read and rewrite it there"
                            % (drop, drop))
        lines, code = self.check(door, "--drop-dir=" + drop)
        self.assertEqual(code, 0, "\n".join(lines))
        self.assertIn("door information file %s/SFDOORS.DAT: the caller's number" % drop,
                      "\n".join(lines))

    def test_files_the_door_may_not_write_are_named(self):
        def read_only(path):
            os.chmod(path, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)

        cases = [
            ("SFDOORS.DAT", "door information file", "cannot be rewritten (error 5)"),
            ("TMARK.LOG", "TMARK.LOG", "cannot be written (error 5)"),
            ("PHONE.DAT", "PHONE.DAT", "cannot be opened for reading and writing"),
        ]
        for name, subject, why in cases:
            with self.subTest(name):
                door, drop = self.board()
                for directory in (door, drop):
                    os.chmod(directory, 0o755)
                    for entry in os.listdir(directory):
                        os.chmod(os.path.join(directory, entry), 0o666)
                read_only(os.path.join(door, name))
                lines, code = self.check(door, as_nobody=True)
                self.assertEqual(code, 1, "\n".join(lines))
                self.assert_problem(lines, subject, why)

    def test_a_door32_file_of_comm_type_0_names_standard_input_and_output(self):
        door, drop = self.board()
        self.configure(door, drop, line1=b"DOOR32")
        # As WWIV 5 on Linux writes it for every caller (bbs/dropfile.cpp:92-101).
        write(os.path.join(drop, "door32.sys"),
              b"0\n4\n38400\nWWIV 5.9.0\n7\nAnn Lee\nANN\n30\n3600\n1\n1\n")
        lines, code = self.check(door, line=None)
        self.assertEqual(code, 0, "\n".join(lines))
        self.assertIn("line: the door's standard input and output when the BBS runs the door on "
                      "the caller's terminal or socket (DOOR32.SYS comm type 0); else none, a "
                      "local caller", lines)

    def test_an_absent_log_where_no_file_can_be_made_is_named(self):
        door, drop = self.board()
        os.remove(os.path.join(door, "TMARK.LOG"))
        for entry in os.listdir(door):
            os.chmod(os.path.join(door, entry), 0o666)
        for mode, usable in ((0o755, False), (0o777, True)):
            with self.subTest(oct(mode)):
                os.chmod(door, mode)
                lines, code = self.check(door, as_nobody=True)
                if usable:
                    self.assertEqual(code, 0, "\n".join(lines))
                    self.assertIn("TMARK.LOG: not there yet (the first decision makes it)", lines)
                    continue
                self.assertEqual(code, 1, "\n".join(lines))
                self.assert_problem(lines, "TMARK.LOG", "this directory takes no new files")

    def test_the_result_command_is_looked_for_and_never_run(self):
        door, _ = self.board()
        ran = os.path.join(door, "RAN")
        script = os.path.join(os.path.dirname(door), "hand-back")
        write(script, b"#!/bin/sh\ntouch %s\n" % ran.encode())
        os.chmod(script, 0o755)
        not_executable = os.path.join(os.path.dirname(door), "plain")
        write(not_executable, b"#!/bin/sh\n")
        cases = [
            (script + " --level", None),
            ("true", None),
            ("sh -c 'touch %s'" % ran, None),
            ("\"$HOME/x\"", None),  # the shell's to read
            (not_executable, "is not an executable file"),
            ("tollmark-no-such-program", "is not found in PATH"),
        ]
        for command, why in cases:
            for required in ((), ("--on-result-required",)):
                with self.subTest(command=command, required=bool(required)):
                    lines, code = self.check(door, "--on-result=" + command, *required)
                    self.assertFalse(os.path.exists(ran))
                    if why is None:
                        self.assertEqual(code, 0, "\n".join(lines))
                        continue
                    self.assertEqual(code, 1, "\n".join(lines))
                    self.assert_problem(lines, "--on-result", why)

    def test_the_drop_file_of_a_door32_bbs_names_its_line(self):
        door, drop = self.board()
        self.configure(door, drop, line1=b"DOOR32")
        write(os.path.join(drop, "DOOR32.SYS"), bbs_fixture("synchronet/socket/DOOR32.SYS"))
        write(os.path.join(drop, "DOOR.SYS"), bbs_fixture("synchronet/DOOR.SYS"))
        lines, code = self.check(door, "--doorsys", line=None)
        self.assertEqual(code, 0, "\n".join(lines))
        self.assertIn("line COM1: the descriptor the BBS hands over with each call "
                      "(DOOR32.SYS line 2)", lines)
        self.assertIn('door information file %s/DOOR.SYS: the caller\'s number (line 12) '
                      '"503-555-0147", rewritten by a validation' % drop, lines)

    def test_the_number_is_shown_as_the_door_keeps_it(self):
        """A number longer than a record is kept in its own 12-character
        form; one with nothing printable makes the caller not eligible."""
        for number, said in (
                (b"(416) 555-0199", '"(416) 555-0199", rewritten by a validation; the number is '
                                    'kept in PHONE.DAT as "4165550199"'),
                (b"\0\0\0", ', rewritten by a validation; the number says nothing: such a '
                             'caller is told NOT eligible (does the BBS ask for it?)'),
                (b"503-555-0147", '"503-555-0147", rewritten by a validation')):
            with self.subTest(number):
                door, drop = self.board()
                for directory in (door, drop):
                    path = os.path.join(directory, "SFDOORS.DAT")
                    write(path, with_lines(read(path), {31: number}))
                lines, code = self.check(door)
                self.assertEqual(code, 0, "\n".join(lines))
                shown = [line for line in lines if line.startswith("door information file ")]
                self.assertEqual(len(shown), 1, lines)
                self.assertTrue(shown[0].endswith(said), shown[0])

    def test_a_wrong_option_makes_the_check_fail(self):
        """Whatever else stands on the command line, and wherever --check
        does: the report names the option, the exit status is 1."""
        door, drop = self.board()
        for options in (("--node=",), ("--node=", "--doorsys"), ("--colour=red",),
                        ("--sample",)):
            with self.subTest(options):
                lines, code = self.check(door, *options)
                self.assertEqual(code, 1, "\n".join(lines))
                self.assert_problem(lines, "command line", "Invalid option" if options[0] !=
                                    "--colour=red" else "Unknown option '--colour=red'!")
        # --check itself wrong: still a check that fails, not a call.
        result = subprocess.run([build_path("tmark"), "--check=TMARK.CFG"], cwd=door,
                                capture_output=True, timeout=60, stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 1, result)
        self.assertIn(b"Invalid option '--check=TMARK.CFG' (no value)!", result.stdout)

    def test_a_sample_drop_file_checks_a_setup_before_the_first_call(self):
        """Under a BBS the drop files exist only during a call: --sample
        names one as that BBS writes it (a file or its directory), in place
        of configuration line 2 and --drop-dir. The sample is not taken for
        a file a validation rewrites."""
        door, drop = self.board()
        os.remove(os.path.join(drop, "SFDOORS.DAT"))  # no call now
        samples = make_temp_dir(self, prefix="tollmark-samples-")
        os.chmod(samples, 0o755)
        sample = os.path.join(samples, "DOOR.SYS")
        write(sample, bbs_fixture("synchronet/DOOR.SYS"))
        os.chmod(sample, 0o444)  # as a package installs it
        self.configure(door, drop, line1=b"GAP")
        # The door's own files writable by the unprivileged user the check
        # runs as; the sample is not.
        for entry in os.listdir(door):
            os.chmod(os.path.join(door, entry), 0o666)
        before = self.snapshot(samples)

        lines, code = self.check(door, "--doorsys", "--drop-dir=" + drop)
        self.assertEqual(code, 1, "the check without a sample finds no drop file")

        for given in (samples, samples + "/", sample, os.path.join(samples, "door.sys")):
            with self.subTest(given):
                lines, code = self.check(door, "--doorsys", "--drop-dir=" + drop,
                                         "--sample=" + given, as_nobody=True)
                self.assertEqual(code, 0, "\n".join(lines))
                self.assertIn("checked against the sample drop files in %s (during a call the "
                              "door reads the BBS's own)" % samples, lines)
                self.assertTrue(any(line.startswith("drop file %s (a sample): " % sample)
                                    for line in lines), lines)
                self.assertTrue(any(line.startswith("door information file %s: " % sample) and
                                    line.endswith(", a sample: during a call the BBS's own is "
                                                  "rewritten") for line in lines), lines)
        self.assertEqual(self.snapshot(samples), before)

        # A sample the configuration would not read, and one that is not there.
        write(os.path.join(samples, "DOOR32.SYS"), bbs_fixture("synchronet/socket/DOOR32.SYS"))
        for given, subject, why in (
                (os.path.join(samples, "DOOR32.SYS"), "sample " + os.path.join(samples, "DOOR32.SYS"),
                 "the door reads %s with this configuration, not this file" % sample),
                (os.path.join(samples, "nothing"), "sample ", "there is no such file or directory")):
            with self.subTest(given):
                lines, code = self.check(door, "--sample=" + given)
                self.assertEqual(code, 1, "\n".join(lines))
                self.assert_problem(lines, subject, why)

        # A sample is for a check only.
        result = subprocess.run([build_path("tmark"), "TMARK.CFG", "--sample=" + samples],
                                cwd=door, capture_output=True, timeout=60,
                                stdin=subprocess.DEVNULL, start_new_session=True)
        self.assertEqual(result.returncode, 0)
        self.assertIn("Invalid option '--sample=%s' (only with --check)!" % samples,
                      result.stderr.decode("utf-8"))


if __name__ == "__main__":
    unittest.main()
