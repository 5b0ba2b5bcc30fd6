"""The Linux BBS setups of doc/examples/bbs/, end to end: each BBS's drop
files as it writes them (tests/fixtures/bbs/), in the directory and under
the name it gives them, the door started with the setup's command line on
the line that BBS gives it, and a caller validated. Each test checks what
the BBS takes the upgrade from: the file it reads back, or what its own
tool was called with and where; and --check on each setup, usable and
broken the way the setup's README warns of."""

import os
import unittest

from bbs_support import (EXAMPLES, BbsCall, RecordingTool, bbs_fixture, door_directory,
                         example_config_line, read, run_check, with_lines, write)
from tollmark_e2e import build_path, make_temp_dir, phone_file

BUILT_IN_NUMBERS = (b"000-000-0000", b"555-123-4567", b"555-987-6543")


def node_directory(testcase, files, root=None, *path):
    node = os.path.join(root, *path) if root else make_temp_dir(testcase, prefix="tollmark-node-")
    os.makedirs(node, exist_ok=True)
    for name, data in files.items():
        os.makedirs(os.path.dirname(os.path.join(node, name)), exist_ok=True)
        write(os.path.join(node, name), data)
    return node


def fixture_files(*relatives):
    """{file name: bytes} of fixtures, under the names the BBS gives them."""
    return {os.path.basename(relative): bbs_fixture(relative) for relative in relatives}


class BbsSetupsTest(unittest.TestCase):
    def assert_registered(self, door, *numbers):
        self.assertEqual(read(os.path.join(door, "PHONE.DAT")),
                         phone_file(BUILT_IN_NUMBERS + numbers))

    def assert_door_sys_level(self, path, original, example):
        """Only line 15 changed, to the example's level: these setups give
        no minutes (TMARK.CFG line 7 is 0, line 42 stays as it was)."""
        self.assertEqual(example_config_line(example, 7), b"0")
        self.assertEqual(read(path), with_lines(original, {15: example_config_line(example, 6)}))

    # --- Synchronet ---------------------------------------------------------

    def test_synchronet_spitfire_file_standard_io_and_modify_user_data(self):
        door = door_directory(self, "synchronet")
        node = node_directory(self, fixture_files("synchronet/SFDOORS.DAT"))
        # Standard I/O: a pseudo-terminal; standard error is Synchronet's pipe.
        call = BbsCall(self, door, "pty", lambda call: [
            "/usr/bin/env", "TMARK_COM1=stdio", build_path("tmark"), "--drop-dir=" + node,
            "--moduser", "TMARK.CFG"], stderr_on_line=False)
        call.validate()
        self.assertEqual(call.wait_exit(), 0)
        # The door's trace line, which Synchronet logs.
        self.assertIn(b"validated Osprey, phone 503-555-0147", call.stderr())
        # What Synchronet reads back: line 2 the level (below 90), line 9
        # the minutes to add.
        level, minutes = example_config_line("synchronet", 6), example_config_line("synchronet", 7)
        self.assertLess(int(level), 90)
        self.assertEqual(read(os.path.join(node, "MODUSER.DAT")),
                         b"\r\n" + level + b"\r\n" + b"\r\n" * 6 + minutes + b"\r\n")
        self.assert_registered(door, b"503-555-0147")

    def test_synchronet_socket_io_is_a_raw_line_with_the_52_line_door_sys(self):
        door = door_directory(self, "synchronet", bbs_type=b"GAP")
        original = bbs_fixture("synchronet/DOOR.SYS")
        node = node_directory(self, {"DOOR.SYS": original})
        call = BbsCall(self, door, "socket", lambda call: [
            "/usr/bin/env", "TMARK_COM1=fd:%d" % call.handle, build_path("tmark"),
            "--drop-dir=" + node, "--doorsys", "TMARK.CFG"])
        call.validate()
        self.assertEqual(call.wait_exit(), 0)
        # Synchronet's loop-back socket carries no telnet: nothing of it
        # may reach the caller.
        self.assertNotIn(b"\xff", call.text())
        level, minutes = example_config_line("synchronet", 6), example_config_line("synchronet", 7)
        self.assertEqual(read(os.path.join(node, "DOOR.SYS")),
                         with_lines(original, {15: level, 42: minutes}), "LF only, as written")
        self.assertFalse(os.path.exists(os.path.join(node, "MODUSER.DAT")))
        self.assert_registered(door, b"503-555-0147")

    # --- WWIV 5 --------------------------------------------------------------

    def test_wwiv_stdio_chain_gives_the_auto_validation_through_wwivutil(self):
        door = door_directory(self, "wwiv")
        wwiv = make_temp_dir(self, prefix="tollmark-wwiv-")
        original = bbs_fixture("wwiv/door.sys")
        temp = node_directory(self, fixture_files("wwiv/door.sys", "wwiv/chain.txt",
                                                  "wwiv/door32.sys", "wwiv/dorinfo1.def"),
                              wwiv, "e", "2", "temp")
        wwivutil = RecordingTool(wwiv, "wwivutil")
        # The chain's Filename "tmark-wwiv.sh %I %N" for instance 2.
        call = BbsCall(self, door, "pty",
                       lambda call: [os.path.join(door, "tmark-wwiv.sh"), temp, "2"],
                       env={"WWIV_HOME": wwiv})
        call.validate()
        self.assertEqual(call.wait_exit(), 0)
        self.assertEqual(wwivutil.calls(), [
            "%s: users asv --user=3 --asv=1 "
            "TMARK_ADDED_MINUTES=0 TMARK_CALLER=Owen Park TMARK_COM1=stdio TMARK_DROP_FILE=%s "
            "TMARK_NEW_LEVEL=20 TMARK_NODE=2 TMARK_OLD_LEVEL=10 TMARK_OUTCOME=validated "
            "TMARK_PHONE=206-555-0188 TMARK_USER_NUMBER=3 "
            % (wwiv, os.path.join(temp, "door.sys"))])
        self.assert_door_sys_level(os.path.join(temp, "door.sys"), original, "wwiv")
        self.assert_registered(door, b"206-555-0188")

    # --- Mystic 1.10 ---------------------------------------------------------

    def test_mystic_dg_door_on_its_terminal_leaves_the_level_for_the_mpl(self):
        door = door_directory(self, "mystic")
        original = bbs_fixture("mystic/DOOR.SYS")
        temp = node_directory(self, {"DOOR.SYS": original})
        # DG with the data "tmark-mystic.sh %P %3".
        call = BbsCall(self, door, "pty",
                       lambda call: [os.path.join(door, "tmark-mystic.sh"), temp, "1"])
        call.validate()
        self.assertEqual(call.wait_exit(), 0)
        self.assertEqual(os.listdir(temp), ["DOOR.SYS"])
        self.assert_door_sys_level(os.path.join(temp, "DOOR.SYS"), original, "mystic")
        # The terminal is the caller's: the local screen is never drawn there.
        self.assertNotIn(b"\x1b[?1049h", call.text())
        self.assertIn(b"Tollmark v1.0", call.text())
        self.assert_registered(door, b"312-555-0133")

    # --- Maximus -------------------------------------------------------------

    def test_maximus_door_run_by_the_mex_program_on_a_terminal(self):
        door = door_directory(self, "maximus")
        maximus = make_temp_dir(self, prefix="tollmark-max-")
        original = bbs_fixture("maximus/node03/Door.Sys")
        node = node_directory(self, fixture_files("maximus/node03/Door.Sys",
                                                  "maximus/node03/door32.sys",
                                                  "maximus/node03/Dorinfo1.Def"),
                              maximus, "run", "tmp", "node03")
        # tmarkup.mex's shell(): "tmark-maximus.sh <temp_path>node03 3".
        call = BbsCall(self, door, "pty",
                       lambda call: [os.path.join(door, "tmark-maximus.sh"), node, "3"])
        call.validate()
        self.assertEqual(call.wait_exit(), 0)
        self.assert_door_sys_level(os.path.join(node, "Door.Sys"), original, "maximus")
        self.assert_registered(door, b"416-555-0172")

    # --- ENiGMA 1/2 ----------------------------------------------------------

    def test_enigma_stdio_door_groups_by_user_number_and_cannot_tell_callers_apart(self):
        door = door_directory(self, "enigma")
        enigma = make_temp_dir(self, prefix="tollmark-enigma-")
        drop = node_directory(self, {}, enigma, "drop", "node1")
        oputil = RecordingTool(enigma, "oputil.js")

        def caller(user_number, name):
            write(os.path.join(drop, "DOOR.SYS"),
                  with_lines(bbs_fixture("enigma/node1/DOOR.SYS"), {10: name, 26: user_number}))
            # args [ "{dropFileDir}", "{node}" ]
            return BbsCall(self, door, "pty",
                           lambda call: [os.path.join(door, "tmark-enigma.sh"), drop, "1"],
                           env={"ENIGMA_HOME": enigma})

        first = caller(b"4", b"Sam Quill")
        first.validate()
        self.assertEqual(first.wait_exit(), 0)
        # Every ENiGMA caller has the placeholder number: the next one is
        # refused as if the number were in use.
        second = caller(b"5", b"Ada Finch")
        second.refused_as_in_use()
        self.assertEqual(second.wait_exit(), 0)

        self.assertEqual([call.split(" TMARK_")[0] for call in oputil.calls()],
                         ["%s: user group 4 +validated" % enigma])
        self.assert_registered(door, b"123-456-7890")
        log = read(os.path.join(door, "TMARK.LOG")).split(b"\r\n")
        self.assertTrue(log[0].endswith(b" Sam Quill Validated=Yes NewSec=20 "), log)
        self.assertTrue(log[1].endswith(b" Ada Finch Validated=No "), log)

    # --- several nodes -------------------------------------------------------

    def test_nodes_share_one_phone_database_and_log(self):
        """Three nodes at once: a door directory per node whose PHONE.DAT,
        TMARK.LOG and TMARK.CFG are links to one shared copy, or the one
        door directory for all; each node names its own drop directory."""
        for layout in ("links", "one directory"):
            with self.subTest(layout):
                self.serve_three_nodes(layout)

    def serve_three_nodes(self, layout):
        shared = door_directory(self, "synchronet")
        open(os.path.join(shared, "TMARK.LOG"), "wb").close()
        numbers = [b"503-555-01%02d" % node for node in (1, 2, 3)]
        calls = []
        for node, number in zip((1, 2, 3), numbers):
            door = shared
            if layout == "links":
                door = os.path.join(shared, "node%d" % node)
                os.mkdir(door)
                for name in ("PHONE.DAT", "TMARK.LOG", "TMARK.CFG"):
                    os.symlink(os.path.join("..", name), os.path.join(door, name))
            drop = node_directory(self, {"SFDOORS.DAT": with_lines(
                bbs_fixture("synchronet/SFDOORS.DAT"), {2: b"Caller %d" % node, 31: number})})
            calls.append(BbsCall(self, door, "socket", lambda call, drop=drop, node=node: [
                "/usr/bin/env", "TMARK_COM1=fd:%d" % call.handle, build_path("tmark"),
                "--drop-dir=" + drop, "--node=%d" % node, "TMARK.CFG"]))
        for call in calls:
            call.answer(b" What Is Your Preference ", b"b")
        for call in calls:
            call.answer(b"Press <ENTER> To Continue ", b"\r")
        for call in calls:
            self.assertEqual(call.wait_exit(), 0)

        stored = read(os.path.join(shared, "PHONE.DAT"))
        self.assertEqual(stored[:39], phone_file(BUILT_IN_NUMBERS))
        self.assertEqual(sorted(stored[39 + 13 * i:52 + 13 * i] for i in range(3)),
                         sorted(phone_file([number]) for number in numbers))
        self.assertEqual(len(stored), 39 + 3 * 13)
        log = read(os.path.join(shared, "TMARK.LOG")).split(b"\r\n")
        self.assertEqual(sorted(line.split(b" ", 2)[2] for line in log if line),
                         [b"Caller %d Validated=Yes NewSec=20 " % n for n in (1, 2, 3)])


class BbsSetupChecksTest(unittest.TestCase):
    """--check as each setup's README gives it before the first call, with
    the BBS's drop file in the example's sample/: usable; and not usable
    with the mistake the README warns of."""

    SAMPLES = {
        "synchronet": ["synchronet/SFDOORS.DAT"],
        "wwiv": ["wwiv/door.sys"],
        "mystic": ["mystic/DOOR.SYS"],
        "maximus": ["maximus/node03/Door.Sys", "maximus/node03/door32.sys"],
        "enigma": ["enigma/node1/DOOR.SYS"],
    }

    def test_each_sample_is_the_bbs_own_file(self):
        for example, fixtures in self.SAMPLES.items():
            sample = os.path.join(EXAMPLES, example, "sample")
            self.assertEqual(sorted(os.listdir(sample)),
                             sorted(os.path.basename(f) for f in fixtures), example)
            for fixture in fixtures:
                self.assertEqual(read(os.path.join(sample, os.path.basename(fixture))),
                                 bbs_fixture(fixture), fixture)

    def test_each_setup_usable_and_broken(self):
        def remove(name):
            return lambda sample: os.remove(os.path.join(sample, name))

        def rename(old, new):
            return lambda sample: os.rename(os.path.join(sample, old), os.path.join(sample, new))

        def door32_only(sample):
            # Mystic's D3 writes door32.sys alone.
            os.remove(os.path.join(sample, "DOOR.SYS"))
            write(os.path.join(sample, "door32.sys"), bbs_fixture("mystic/door32.sys"))

        cases = [
            # (example, options, the mistake)
            # "GAP DOOR.SYS" as Synchronet's drop file type with TMARK.CFG's SF.
            ("synchronet", ["--moduser"], rename("SFDOORS.DAT", "DOOR.SYS")),
            ("wwiv", ["--doorsys", "--on-result=./tmark-wwiv-result.sh", "--on-result-required"],
             remove("door.sys")),
            ("mystic", ["--doorsys"], door32_only),
            ("maximus", ["--doorsys"], remove("door32.sys")),
            # ENiGMA deletes DOOR.SYS after the door: nothing is left to check.
            ("enigma", ["--doorsys", "--on-result=./tmark-enigma-result.sh", "--on-result-required"],
             remove("DOOR.SYS")),
        ]
        for example, options, broken in cases:
            with self.subTest(example):
                door = door_directory(self, example)
                command = options + ["--sample=sample", "TMARK.CFG"]
                code, report = run_check(door, command, {"TMARK_COM1": "stdio"})
                self.assertEqual(code, 0, report)
                broken(os.path.join(door, "sample"))
                code, report = run_check(door, command, {"TMARK_COM1": "stdio"})
                self.assertEqual(code, 1, report)
                self.assertIn("not usable", report)


if __name__ == "__main__":
    unittest.main()
