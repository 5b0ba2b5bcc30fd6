"""The caller's terminal in the end-to-end tests: libvterm (the program
caller_terminal of the build), an xterm-like emulator of 80 x 25, fed what
the door sends over the caller's socket; its answers (cursor-position
reports) go back to the door as a real terminal's would.

A UTF-8 terminal is fed the bytes as they come. A PC terminal (code page
437) is the same emulator with a PC font: each byte is shown as its CP437
glyph (Python's codec, so independent of the door's own table), the codes
below 32 as the PC draws them, but for those a PC terminal acts on: NUL,
BEL, BS, HT, LF, FF, CR and ESC (and DEL, which it ignores)."""

import select
import subprocess
import time

from tollmark_e2e import DEFAULT_TIMEOUT, build_path

ROWS = 25
_PC_LOW_GLYPHS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
_PC_ACTS_ON = {0, 7, 8, 9, 10, 12, 13, 27, 127}


# ANSI colour digit to PC colour index and back (red and blue swap places).
_PC_COLOUR_OF_DIGIT = (0, 4, 2, 6, 1, 5, 3, 7)


def _pc_colour(ansi):
    return _PC_COLOUR_OF_DIGIT[ansi & 7] + (ansi & 8)


def pc_font(data):
    """The door's bytes as a PC terminal shows them, as UTF-8."""
    return "".join(chr(b) if b in _PC_ACTS_ON else _PC_LOW_GLYPHS[b] if b < 32
                   else bytes([b]).decode("cp437") for b in data).encode("utf-8")


class Screen:
    """What the terminal shows: 25 rows of 80 cells (a blank for an empty
    cell), the foreground colour of each as a PC colour (0-15, bright when
    bold; None for the terminal's default), the cursor (column, row)
    counted from 1."""

    def __init__(self, rows, colours, cursor):
        self.rows = rows
        self.colours = colours
        self.cursor = cursor

    def row(self, number):
        return self.rows[number - 1]

    def text_at(self, column, row, length):
        return self.rows[row - 1][column - 1:column - 1 + length]

    def colour_at(self, column, row):
        return self.colours[row - 1][column - 1]

    def __str__(self):
        return "\n".join("%2d|%s|" % (n + 1, row) for n, row in enumerate(self.rows))


class TerminalCaller:
    """A caller at a terminal on the door's socket. `charset` is "utf-8"
    or "cp437": what the terminal reads and what its keyboard sends."""

    def __init__(self, testcase, connection, charset):
        self.connection = connection
        self.charset = charset
        self.received = b""
        self.ended = False
        self.terminal = subprocess.Popen([build_path("caller_terminal")], stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE)
        testcase.addCleanup(self._stop)

    def _stop(self):
        if self.terminal.poll() is None:
            self.terminal.stdin.close()
            self.terminal.wait(timeout=DEFAULT_TIMEOUT)
        self.terminal.stdout.close()

    def _command(self, line):
        self.terminal.stdin.write(line.encode() + b"\n")
        self.terminal.stdin.flush()
        answer = []
        while True:
            reply = self.terminal.stdout.readline().decode().rstrip("\n")
            if not reply:
                raise AssertionError("the caller's terminal ended")
            if reply == "ok":
                return answer
            answer.append(reply)

    def _feed(self, data):
        if self.charset == "cp437":
            data = pc_font(data)
        for reply in self._command("feed " + data.hex()):
            kind, _, payload = reply.partition(" ")
            if kind == "reply":
                self.connection.sendall(bytes.fromhex(payload))

    def _pump(self, deadline):
        """Takes what the door sent by the deadline into the terminal;
        False once the door's side of the line is gone."""
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([self.connection], [], [], left)[0]:
            return True
        try:
            chunk = self.connection.recv(65536)
        except ConnectionResetError:
            chunk = b""
        if not chunk:
            self.ended = True
            return False
        self.received += chunk
        self._feed(chunk)
        return True

    def screen(self):
        rows, colours, cursor = [], [], None
        for line in self._command("screen"):
            kind, _, rest = line.partition(" ")
            if kind == "cells":
                rows.append("".join(chr(int(code, 16)) if code != "0" else " "
                                    for code in rest.split()))
            elif kind == "colour":
                colours.append([None if digit == "." else _pc_colour(int(digit, 16))
                                for digit in rest])
            elif kind == "cursor":
                row, column = (int(n) for n in rest.split())
                cursor = (column, row)
        return Screen(rows, colours, cursor)

    def wait_for(self, expected, timeout=DEFAULT_TIMEOUT):
        """Takes the door's output until `expected` (a text, or a test of
        the Screen) holds; returns the Screen."""
        check = expected if callable(expected) else (lambda s: any(expected in row for row in s.rows))
        deadline = time.monotonic() + timeout
        while True:
            screen = self.screen()
            if check(screen):
                return screen
            if self.ended or time.monotonic() >= deadline:
                raise AssertionError("the caller's screen never showed %r:\n%s"
                                     % (expected, screen))
            self._pump(deadline)

    def wait_end(self, timeout=DEFAULT_TIMEOUT):
        """Takes the door's output until the door has gone; the last Screen."""
        deadline = time.monotonic() + timeout
        while not self.ended:
            if time.monotonic() >= deadline:
                raise AssertionError("the door never ended the call")
            self._pump(deadline)
        return self.screen()

    def type(self, text):
        """Keys typed at the terminal, sent as its keyboard sends them."""
        self.connection.sendall(text.encode(self.charset))
