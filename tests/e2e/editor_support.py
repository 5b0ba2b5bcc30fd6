"""tmarkcfg in a scratch directory of its own, on the shared tmux terminal
helper, with the views of the screen and the files that the editor's tests
look at."""

import os

from tollmark_e2e import Tmux, build_path, make_temp_dir, wait_until

TMARKCFG = build_path("tmarkcfg")
FREE_SLOT = "000-000-0000"


class EditorRun:
    """tmarkcfg started on an 80 x 25 terminal in a fresh directory holding
    `files` (name: bytes) and the empty `directories`, or in `directory`
    (a second editor on the same files)."""

    def __init__(self, testcase, files=None, directories=(), env=None, directory=None, term=None):
        self.directory = directory or make_temp_dir(testcase, prefix="tmarkcfg-e2e-")
        for name in directories:
            os.mkdir(self.path(name))
        for name, data in (files or {}).items():
            with open(self.path(name), "wb") as f:
                f.write(data)
        self.tmux = Tmux([TMARKCFG], cwd=self.directory, env=env, term=term)
        testcase.addCleanup(self.tmux.kill)

    # --- the sysop's keys ---
    def type(self, text):
        """Plain characters as typed; CR is Enter."""
        for part in text.split("\r")[:-1]:
            if part:
                self.tmux.send_text(part)
            self.tmux.send_keys("Enter")
        if text.split("\r")[-1]:
            self.tmux.send_text(text.split("\r")[-1])

    def key(self, name):
        """A named key: Escape, Enter, F10, PageDown, ..."""
        self.tmux.send_keys(name)

    # --- the screen ---
    def rows(self):
        return [row.rstrip() for row in self.tmux.lines()]

    def window(self):
        """The work window, rows 6-23, trailing empty rows cut."""
        return "\n".join(self.rows()[5:23]).rstrip("\n")

    def wait_for(self, text):
        """Waits for `text` on the screen; the terminal keeps no blanks at
        the end of a row, so trailing blanks are not looked for."""
        return self.tmux.wait_for(text.rstrip())

    def wait_for_window(self, expected):
        try:
            wait_until(lambda: self.window() == expected, what="the window")
        except AssertionError:
            raise AssertionError("window never became:\n%s\n--- it shows:\n%s"
                                 % (expected, self.window())) from None

    def wait_for_cursor(self, column, row):
        wait_until(lambda: self.tmux.cursor() == (column, row),
                   what="the cursor at %d,%d" % (column, row))

    def style_at(self, column, row):
        """The character at a cell (counted from 1) and whether it blinks."""
        character, style = self.tmux.cells(row)[column - 1]
        return character, style.blink

    def exit_code(self):
        return self.tmux.wait_exit()

    # --- files ---
    def path(self, name):
        return os.path.join(self.directory, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def exists(self, name):
        return os.path.exists(self.path(name))

    def names(self):
        return sorted(os.listdir(self.directory))
