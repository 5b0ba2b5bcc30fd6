"""Driving the real tmarkcfg on an 80 x 25 tmux terminal, as a sysop would.

Each EditorRun has its own tmux server (a private socket) and its own
scratch directory, so runs go on in parallel with other tests.
"""

import os
import re
import shutil
import subprocess
import tempfile
import time
import uuid

BUILD = os.environ.get("TOLLMARK_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
TMARKCFG = os.path.abspath(os.path.join(BUILD, "tmarkcfg"))
WAIT_SECONDS = 20.0

FREE_SLOT = "000-000-0000"

# A row of `tmux capture-pane -e`: SGR sequences, other escapes, characters.
_STYLED_TOKEN = re.compile(r"\x1b\[(?P<sgr>[0-9;:]*)m|\x1b\[[0-9;?]*[A-Za-z]|\x1b.|(?P<char>.)")


def phone_record(number):
    """One 13-byte record of PHONE.DAT: the length, the text, NUL fill."""
    data = number.encode("cp437")
    return bytes([len(data)]) + data + bytes(12 - len(data))


def phone_file(numbers):
    return b"".join(phone_record(n) for n in numbers)


class EditorRun:
    """tmarkcfg started in a scratch directory on its own tmux server."""

    def __init__(self, files=None, env=None, directories=()):
        self.directory = tempfile.mkdtemp(prefix="tmarkcfg-e2e-")
        for name in directories:
            os.mkdir(os.path.join(self.directory, name))
        for name, data in (files or {}).items():
            with open(os.path.join(self.directory, name), "wb") as f:
                f.write(data)
        self.socket = "tmarkcfg-%d-%s" % (os.getpid(), uuid.uuid4().hex[:8])
        config = os.path.join(self.directory, ".tmux.conf")
        with open(config, "w") as f:
            f.write("set -g remain-on-exit on\nset -g default-terminal tmux-256color\n"
                    "set -g status off\nset -sg escape-time 0\n")
        command = TMARKCFG
        if env:
            command = "env " + " ".join("%s=%s" % item for item in env.items()) + " " + command
        self._tmux("-f", config, "new-session", "-d", "-x", "80", "-y", "25", "-s", "editor",
                   "-c", self.directory, command)

    # --- tmux ---
    def _tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket] + list(args), check=True,
                              capture_output=True, text=True).stdout

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)
        shutil.rmtree(self.directory, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # --- the sysop's keys ---
    def type(self, text):
        """Plain characters, each as typed."""
        for ch in text:
            if ch == "\r":
                self._tmux("send-keys", "-t", "editor", "Enter")
            elif ch == "\x1b":
                self._tmux("send-keys", "-t", "editor", "Escape")
            else:
                self._tmux("send-keys", "-t", "editor", "-l", ch)

    def key(self, name):
        """A named key: Escape, Enter, F10, PageDown, ..."""
        self._tmux("send-keys", "-t", "editor", name)

    # --- what the terminal shows ---
    def rows(self):
        text = self._tmux("capture-pane", "-p", "-t", "editor")
        rows = text.split("\n")[:25]
        return [r.rstrip() for r in rows] + [""] * (25 - len(rows))

    def style_at(self, column, row):
        """The character at a cell (counted from 1) and whether it blinks."""
        line = self._tmux("capture-pane", "-p", "-e", "-t", "editor").split("\n")[row - 1]
        blink = False
        x = 0
        for match in _STYLED_TOKEN.finditer(line):
            if match.group("char") is not None:
                x += 1
                if x == column:
                    return match.group("char"), blink
            elif match.group("sgr") is not None:
                codes = [int(c or 0) for c in re.split("[;:]", match.group("sgr"))]
                i = 0
                while i < len(codes):
                    if codes[i] in (0, 25):
                        blink = False
                    elif codes[i] == 5:
                        blink = True
                    elif codes[i] in (38, 48, 58):  # extended colours carry arguments
                        i += 2 if i + 1 < len(codes) and codes[i + 1] == 5 else 4
                    i += 1
        return " ", blink

    def window(self):
        """The work window, rows 6-23, as text with trailing empty rows cut."""
        return "\n".join(self.rows()[5:23]).rstrip("\n")

    def wait_for(self, text, where=None):
        """Waits until `text` is on the screen (or in where()); returns the screen."""
        where = where or (lambda: "\n".join(self.rows()))
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            shown = where()
            if text in shown:
                return shown
            if time.monotonic() > deadline:
                raise AssertionError("never shown: %r\nscreen:\n%s" % (text, shown))
            time.sleep(0.05)

    def wait_for_window(self, expected):
        """Waits until the work window shows exactly `expected`."""
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            shown = self.window()
            if shown == expected:
                return
            if time.monotonic() > deadline:
                raise AssertionError("window never became:\n%s\n--- it shows:\n%s"
                                     % (expected, shown))
            time.sleep(0.05)

    def wait_for_cursor(self, column, row):
        """Waits for the cursor at a whole-screen position, counted from 1."""
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            x, y = self._tmux("display-message", "-p", "-t", "editor",
                              "#{cursor_x} #{cursor_y}").split()
            if (int(x) + 1, int(y) + 1) == (column, row):
                return
            if time.monotonic() > deadline:
                raise AssertionError("cursor at %s,%s, not %d,%d\nscreen:\n%s"
                                     % (int(x) + 1, int(y) + 1, column, row,
                                        "\n".join(self.rows())))
            time.sleep(0.05)

    def exit_code(self):
        """Waits for the program to end; its exit code."""
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            dead, status = (self._tmux("display-message", "-p", "-t", "editor",
                                       "#{pane_dead} #{pane_dead_status}").split() + [""])[:2]
            if dead == "1":
                return int(status)
            if time.monotonic() > deadline:
                raise AssertionError("tmarkcfg did not end\nscreen:\n" + "\n".join(self.rows()))
            time.sleep(0.05)

    # --- files ---
    def path(self, name):
        return os.path.join(self.directory, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def exists(self, name):
        return os.path.exists(self.path(name))
