"""--help and --version of both programs, as a sysop types them: without a
board, without a terminal, exit status 0, nothing written anywhere."""

import os
import subprocess
import unittest

from tollmark_e2e import build_path, make_temp_dir

DOOR_OPTIONS = ("--drop-dir=DIR", "--node=N", "--doorsys", "--moduser", "--on-result=CMD",
                "--on-result-required",
                "--charset=SET", "--diagnostics=FILE", "--headless", "--check", "--sample=PATH",
                "-h, --help", "--version")
DOOR_VARIABLES = ("TMARK_COM1", "COMSPEC", "TMARK_OUTCOME", "TMARK_CALLER", "TMARK_PHONE",
                  "TMARK_OLD_LEVEL", "TMARK_NEW_LEVEL", "TMARK_ADDED_MINUTES", "TMARK_NODE",
                  "TMARK_USER_NUMBER", "TMARK_DROP_FILE")


def version():
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "..", "CMakeLists.txt")) as f:
        for line in f:
            if line.startswith("project(Tollmark VERSION "):
                return line.split()[2]
    raise AssertionError("no project version in CMakeLists.txt")


class ProgramOptionsTest(unittest.TestCase):
    def run_program(self, name, *arguments):
        directory = make_temp_dir(self, prefix="tollmark-options-")
        result = subprocess.run([build_path(name)] + list(arguments), cwd=directory,
                                stdin=subprocess.DEVNULL, capture_output=True,
                                start_new_session=True, timeout=60)
        self.assertEqual(os.listdir(directory), [], "%s %s wrote a file" % (name, arguments))
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.returncode, 0)
        return result.stdout.decode("utf-8")

    def test_help_names_every_option_parameter_and_variable(self):
        text = self.run_program("tmark", "--help")
        self.assertTrue(text.startswith("Usage: tmark [OPTION]... CONFIG [/L | IRQ]\n"), text)
        for word in DOOR_OPTIONS + DOOR_VARIABLES + ("CONFIG", "/L", "IRQ", "tmark(1)"):
            self.assertIn(word, text)
        # Wherever it stands, and before anything else the door would do.
        self.assertEqual(self.run_program("tmark", "NO-SUCH.CFG", "--help"), text)
        editor = self.run_program("tmarkcfg", "--help")
        self.assertTrue(editor.startswith("Usage: tmarkcfg\n"), editor)
        self.assertIn("tmarkcfg(1)", editor)
        self.assertIn("-h, --help", editor)
        # -h is --help, for both programs and wherever it stands.
        self.assertEqual(self.run_program("tmark", "-h"), text)
        self.assertEqual(self.run_program("tmark", "TMARK.CFG", "-h"), text)
        self.assertEqual(self.run_program("tmarkcfg", "-h"), editor)

    def test_version_is_the_projects(self):
        for name in ("tmark", "tmarkcfg"):
            with self.subTest(name):
                self.assertEqual(self.run_program(name, "--version"),
                                 "%s (Tollmark) %s\n" % (name, version()))


if __name__ == "__main__":
    unittest.main()
