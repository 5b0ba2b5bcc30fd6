"""The Linux BBS setups of the README, end to end: each BBS's drop files as
it writes them (tests/fixtures/bbs/), the door started as that BBS starts
it, with the example scripts of doc/examples/bbs/, and a caller validated.
Each test checks what the BBS takes the upgrade from: the file it reads
back, or what its own tool was called with."""

import os
import unittest

from bbs_support import (ADDED_MINUTES, NEW_LEVEL, BbsCall, RecordingTool, bbs_fixture,
                         door_directory, read, with_lines, write)
from tollmark_e2e import build_path, make_temp_dir, phone_file

BUILT_IN_NUMBERS = (b"000-000-0000", b"555-123-4567", b"555-987-6543")


class BbsSetupsTest(unittest.TestCase):
    def node_directory(self, files, root=None, *path):
        node = os.path.join(root, *path) if root else make_temp_dir(self, prefix="tollmark-node-")
        os.makedirs(node, exist_ok=True)
        for name, data in files.items():
            write(os.path.join(node, name), data)
        return node

    def assert_registered(self, door, *numbers):
        self.assertEqual(read(os.path.join(door, "PHONE.DAT")),
                         phone_file(BUILT_IN_NUMBERS + numbers))

    def assert_upgraded_door_sys(self, path, original, credits):
        self.assertEqual(read(path), with_lines(original, {15: NEW_LEVEL, 42: credits}))

    # --- Synchronet ---------------------------------------------------------

    def test_synchronet_spitfire_file_with_modify_user_data(self):
        door = door_directory(self, "synchronet")
        node = self.node_directory({"SFDOORS.DAT": bbs_fixture("synchronet/SFDOORS.DAT")})
        call = BbsCall(self, door, "pty", lambda call: [
            "/usr/bin/env", "TMARK_COM1=stdio", build_path("tmark"), "--drop-dir=" + node,
            "--moduser", "TMARK.CFG"])
        call.validate()
        self.assertEqual(call.wait_exit(), 0)
        # What Synchronet reads back: the new level and the minutes to add.
        self.assertEqual(read(os.path.join(node, "MODUSER.DAT")),
                         b"\r\n" + NEW_LEVEL + b"\r\n" + b"\r\n" * 6 + ADDED_MINUTES + b"\r\n")
        rewritten = read(os.path.join(node, "SFDOORS.DAT")).split(b"\r\n")
        self.assertEqual(len(rewritten), 40, "the Spitfire rewrite, 39 lines")
        self.assertEqual((rewritten[10], rewritten[15]), (NEW_LEVEL, b"1800"))
        self.assert_registered(door, b"503-555-0147")

    def test_synchronet_door_sys_over_its_socket(self):
        door = door_directory(self, "synchronet", bbs_type=b"GAP")
        original = bbs_fixture("synchronet/DOOR.SYS")
        node = self.node_directory({"DOOR.SYS": original})
        call = BbsCall(self, door, "socket", lambda call: [
            "/usr/bin/env", "TMARK_COM1=telnet:%d" % call.handle, build_path("tmark"),
            "--drop-dir=" + node, "--doorsys", "TMARK.CFG"])
        call.validate()
        self.assertEqual(call.wait_exit(), 0)
        self.assert_upgraded_door_sys(os.path.join(node, "DOOR.SYS"), original, ADDED_MINUTES)
        self.assertFalse(os.path.exists(os.path.join(node, "MODUSER.DAT")))
        self.assert_registered(door, b"503-555-0147")

    # --- WWIV 5 --------------------------------------------------------------

    def test_wwiv_chain_gives_the_auto_validation_through_wwivutil(self):
        door = door_directory(self, "wwiv")
        wwiv = make_temp_dir(self, prefix="tollmark-wwiv-")
        original = bbs_fixture("wwiv/DOOR.SYS")
        temp = self.node_directory({"DOOR.SYS": original, "CHAIN.TXT": bbs_fixture("wwiv/CHAIN.TXT")},
                                   wwiv, "e", "2", "temp")
        wwivutil = RecordingTool(wwiv, "wwivutil")
        call = BbsCall(self, door, "pty", lambda call: [os.path.join(door, "tmark-wwiv.sh"), "2"],
                       env={"WWIV": wwiv})
        call.validate()
        self.assertEqual(call.wait_exit(), 0)
        self.assertEqual(wwivutil.calls(), [
            "users asv --user=3 --asv=1"
            "TMARK_ADDED_MINUTES=30 TMARK_CALLER=Owen Park TMARK_COM1=stdio TMARK_DROP_FILE=%s "
            "TMARK_NEW_LEVEL=20 TMARK_NODE=2 TMARK_OLD_LEVEL=10 TMARK_OUTCOME=validated "
            "TMARK_PHONE=206-555-0188 TMARK_USER_NUMBER=3 " % os.path.join(temp, "DOOR.SYS")])
        self.assert_upgraded_door_sys(os.path.join(temp, "DOOR.SYS"), original, ADDED_MINUTES)
        self.assert_registered(door, b"206-555-0188")

    # --- Mystic ----------------------------------------------------------------

    def test_mystic_door32_on_its_terminal_and_door_sys_for_the_script(self):
        door = door_directory(self, "mystic")
        original = bbs_fixture("mystic/door.sys")
        temp = self.node_directory({"door.sys": original,
                                    "door32.sys": bbs_fixture("mystic/door32.sys")})
        call = BbsCall(self, door, "pty",
                       lambda call: [os.path.join(door, "tmark-mystic.sh"), temp, "1"])
        call.validate()
        self.assertEqual(call.wait_exit(), 0)
        # Line 15 for the script after the door; LF-only lines stay LF-only.
        self.assert_upgraded_door_sys(os.path.join(temp, "door.sys"), original, ADDED_MINUTES)
        self.assertEqual(read(os.path.join(temp, "door32.sys")), bbs_fixture("mystic/door32.sys"))
        # The terminal is the caller's: the local screen is never drawn there.
        self.assertNotIn(b"\x1b[?1049h", call.text())
        self.assertIn(b"Tollmark v1.0", call.text())
        self.assert_registered(door, b"312-555-0133")

    # --- Maximus ---------------------------------------------------------------

    def test_maximus_door32_descriptor_and_door_sys_for_the_script(self):
        door = door_directory(self, "maximus")
        maximus = make_temp_dir(self, prefix="tollmark-max-")
        original = bbs_fixture("maximus/Door.Sys")
        node = self.node_directory({"Door.Sys": original}, maximus, "node3")

        def command(call):
            # Maximus names the descriptor it hands over in door32.sys.
            write(os.path.join(node, "door32.sys"),
                  with_lines(bbs_fixture("maximus/door32.sys"), {2: b"%d" % call.handle}))
            return [os.path.join(door, "tmark-maximus.sh"), "3"]

        call = BbsCall(self, door, "socket", command, env={"MAXIMUS": maximus})
        call.validate()
        self.assertEqual(call.wait_exit(), 0)
        self.assert_upgraded_door_sys(os.path.join(node, "Door.Sys"), original, b"25")  # -5 + 30
        self.assert_registered(door, b"416-555-0172")

    # --- ENiGMA 1/2 ------------------------------------------------------------

    def enigma_board(self):
        door = door_directory(self, "enigma")
        enigma = make_temp_dir(self, prefix="tollmark-enigma-")
        drop = self.node_directory({"DOOR.SYS": bbs_fixture("enigma/DOOR.SYS")}, enigma, "node1")
        return door, enigma, drop, RecordingTool(enigma, "oputil.js")

    def test_enigma_stdio_door_cannot_tell_its_callers_apart(self):
        door, enigma, drop, oputil = self.enigma_board()

        def caller(user, name):
            write(os.path.join(drop, "DOOR.SYS"),
                  with_lines(bbs_fixture("enigma/DOOR.SYS"), {10: name, 36: user.encode()}))
            return BbsCall(self, door, "pty", lambda call: [
                os.path.join(door, "tmark-enigma.sh"), os.path.join(drop, "DOOR.SYS"), "1", user],
                env={"ENIGMA": enigma})

        first = caller("squill", b"Sam Quill")
        first.validate()
        self.assertEqual(first.wait_exit(), 0)
        # Every ENiGMA caller has the placeholder number: the next one is
        # refused as if the number were in use.
        second = caller("afinch", b"Ada Finch")
        second.refused_as_in_use()
        self.assertEqual(second.wait_exit(), 0)

        self.assertEqual([call.split("TMARK_")[0] for call in oputil.calls()],
                         ["user group squill +validated"])
        self.assertIn("TMARK_OUTCOME=validated", oputil.calls()[0])
        self.assert_registered(door, b"123-456-7890")
        with open(os.path.join(door, "TMARK.LOG"), "rb") as f:
            log = f.read().split(b"\r\n")
        self.assertTrue(log[0].endswith(b" Sam Quill Validated=Yes NewSec=20 "), log)
        self.assertTrue(log[1].endswith(b" Ada Finch Validated=No "), log)

    def test_enigma_socket_mode_the_door_connects_to_its_port(self):
        door, enigma, drop, oputil = self.enigma_board()
        call = BbsCall(self, door, "listen", lambda call: [
            os.path.join(door, "tmark-enigma.sh"), os.path.join(drop, "DOOR.SYS"), "1", "squill",
            str(call.port)], env={"ENIGMA": enigma})
        call.validate()
        self.assertEqual(call.wait_exit(), 0)
        self.assertEqual([c.split("TMARK_")[0] for c in oputil.calls()],
                         ["user group squill +validated"])

    # --- several nodes -----------------------------------------------------------

    def test_nodes_with_a_door_directory_each_share_one_phone_database_and_log(self):
        """The multi-node layout: a door directory per node whose PHONE.DAT,
        TMARK.LOG and TMARK.CFG are links to the one shared copy, each node
        naming its own drop directory (--drop-dir, --node)."""
        shared = door_directory(self, "synchronet")
        open(os.path.join(shared, "TMARK.LOG"), "wb").close()
        numbers = [b"503-555-01%02d" % node for node in (1, 2, 3)]
        calls = []
        for node, number in zip((1, 2, 3), numbers):
            door = os.path.join(shared, "node%d" % node)
            os.mkdir(door)
            for name in ("PHONE.DAT", "TMARK.LOG", "TMARK.CFG"):
                os.symlink(os.path.join("..", name), os.path.join(door, name))
            drop = self.node_directory({"SFDOORS.DAT": with_lines(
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
        for node in (1, 2, 3):
            for name in ("PHONE.DAT", "TMARK.LOG"):
                self.assertTrue(os.path.islink(os.path.join(shared, "node%d" % node, name)))


if __name__ == "__main__":
    unittest.main()
