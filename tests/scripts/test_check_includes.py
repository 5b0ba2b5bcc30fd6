"""The include check of scripts/check_includes.py on small source trees:
each tree is the designed cycle of the runtime plus the files of a case."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import check_includes  # noqa: E402

# input -> keys -> chat -> input, as the door has it.
DESIGNED = {
    "door/runtime/door_input.cpp": ['"door/runtime/door_input.h"', '"door/runtime/local_keys.h"'],
    "door/runtime/door_input.h": [],
    "door/runtime/local_keys.cpp": ['"door/runtime/local_keys.h"', '"door/runtime/chat.h"'],
    "door/runtime/local_keys.h": [],
    "door/runtime/chat.cpp": ['"door/runtime/chat.h"', '"door/runtime/door_input.h"'],
    "door/runtime/chat.h": [],
}


def problems_of(files):
    with tempfile.TemporaryDirectory() as root:
        for path, includes in {**DESIGNED, **files}.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write("".join("#include %s\n" % include for include in includes))
        return check_includes.check(root)


class CheckIncludesTest(unittest.TestCase):
    def test_the_designed_cycle_and_downward_includes_pass(self):
        self.assertEqual(problems_of({
            "host/clock.h": ["<cstdint>"],
            "host/real_clock.cpp": ['"host/clock.h"', "<time.h>", "<sys/time.h>"],
            "shared/config.cpp": ['"host/clock.h"'],
            "door/validation/flow.cpp": ['"door/runtime/chat.h"', '"shared/config.h"'],
            "shared/config.h": [],
            "editor/menu.cpp": ['"shared/config.h"', '"host/clock.h"'],
        }), [])

    def test_each_fault_is_named(self):
        cases = {
            "upward include": ({"shared/config.cpp": ['"door/runtime/chat.h"']},
                               'shared/config.cpp:1: "door/runtime/chat.h" is above or beside shared'),
            "editor beside the door": ({"editor/menu.cpp": ['"door/runtime/chat.h"']},
                                       'editor/menu.cpp:1: "door/runtime/chat.h" is above or beside editor'),
            "validation from the runtime": (
                {"door/runtime/status.cpp": ['"door/validation/flow.h"'], "door/validation/flow.h": []},
                'door/runtime/status.cpp:1: "door/validation/flow.h" is above or beside door/runtime'),
            "POSIX outside host": ({"door/runtime/wait.cpp": ["<unistd.h>"]},
                                   "door/runtime/wait.cpp:1: <unistd.h> outside src/host"),
            "ncurses outside host": ({"editor/screen.cpp": ["<ncurses.h>"]},
                                     "editor/screen.cpp:1: <ncurses.h> outside src/host"),
            "missing header": ({"shared/config.cpp": ['"shared/gone.h"']},
                               'shared/config.cpp:1: "shared/gone.h" is not a file of src'),
            "new cycle": ({"door/runtime/port.cpp": ['"door/runtime/start.h"'], "door/runtime/port.h": [],
                           "door/runtime/start.cpp": ['"door/runtime/port.h"'], "door/runtime/start.h": []},
                          "include cycle: door/runtime/port, door/runtime/start"),
            "the designed cycle grown": ({"door/runtime/chat.cpp": ['"door/runtime/door_input.h"',
                                                                   '"door/runtime/output.h"'],
                                          "door/runtime/output.h": [],
                                          "door/runtime/output.cpp": ['"door/runtime/local_keys.h"']},
                                         "include cycle: door/runtime/chat, door/runtime/door_input, "
                                         "door/runtime/local_keys, door/runtime/output"),
        }
        for what, (files, expected) in cases.items():
            with self.subTest(what):
                self.assertIn(expected, problems_of(files))

    def test_a_designed_cycle_that_is_gone_is_reported(self):
        problems = problems_of({"door/runtime/chat.cpp": ['"door/runtime/chat.h"']})
        self.assertEqual(len(problems), 1)
        self.assertIn("no longer one cycle", problems[0])


if __name__ == "__main__":
    unittest.main()
