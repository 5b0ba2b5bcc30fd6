"""A caller on a port the door has no line for: a drop file that names
COM5-COM9 with a rate (Maximus writes COM<descriptor>: on DOOR.SYS line 1,
src/max/core/dropfile.c:179-180), or a damaged port number. The real door
stops at once with a start-up error that names the port and the TMARK_COMn
variables, instead of waiting unserved for the idle time-out."""

import os
import shutil
import subprocess
import time
import unittest

from tollmark_e2e import build_path, exit_code_of, fixture_path, make_temp_dir

BLOCK = "\u25a0"
EXPECTED = (" ERROR: No line for COM%s (the caller's port): the door's lines are COM1-COM4, "
            "named by TMARK_COM1 to TMARK_COM4!")


def with_line(data, number, text):
    end = b"\r\n" if b"\r\n" in data else b"\n"
    lines = data.split(end)
    lines[number - 1] = text
    return end.join(lines)


class MissingLineTest(unittest.TestCase):
    def start(self, bbs_type, name, data):
        door = make_temp_dir(self, prefix="tollmark-noline-")
        shutil.copy(fixture_path("validation", "PHONE.DAT"), door)
        with open(os.path.join(door, "TMARK.CFG"), "wb") as f:
            f.write(bbs_type + b"\r\n" + door.encode() + b"\r\nB\r\nS\r\n0\r\n20\r\n30\r\n")
        with open(os.path.join(door, name), "wb") as f:
            f.write(data)
        environment = dict(os.environ)
        for port in range(1, 10):
            environment.pop("TMARK_COM%d" % port, None)
        started = time.monotonic()
        process = subprocess.Popen([build_path("tmark"), "TMARK.CFG"], cwd=door, env=environment,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, start_new_session=True)
        self.addCleanup(process.stderr.close)
        code = exit_code_of(process)
        return code, process.stderr.read().decode("utf-8", "replace"), time.monotonic() - started

    def test_a_port_without_a_line_is_a_startup_error(self):
        door_sys = fixture_path("dropfiles", "gap_52_lines", "DOOR.SYS")
        with open(door_sys, "rb") as f:
            door_sys = f.read()
        with open(fixture_path("validation", "SFDOORS.DAT"), "rb") as f:
            sfdoors = f.read()
        cases = [(b"GAP", "DOOR.SYS", with_line(door_sys, 1, b"COM5:"), "5"),
                 (b"GAP", "DOOR.SYS", with_line(door_sys, 1, b"COM9:"), "9"),
                 (b"SF", "SFDOORS.DAT", with_line(with_line(sfdoors, 5, b"2400"), 6, b"12"), "12")]
        for bbs_type, name, data, port in cases:
            with self.subTest(name=name, port=port):
                code, errors, took = self.start(bbs_type, name, data)
                self.assertEqual(code, 0, errors)
                self.assertIn(BLOCK + EXPECTED % port + "\n", errors)
                self.assertLess(took, 5.0)


if __name__ == "__main__":
    unittest.main()
