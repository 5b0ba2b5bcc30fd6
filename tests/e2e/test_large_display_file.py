"""A display file far larger than the door ever holds at once, shown to a
caller on a socket: the caller's stream up to the press-Enter prompt is,
byte for byte, the file's lines as DOS text reads them, each with the
door's framing (the line end in grey on black, then the colour in force
after the line), between the clear screen and the prompt."""

import random
import re
import unittest

from golden_streams import difference_report, recorded_stream
from remote_door_support import CRLF, PROMPT, HeadlessDoor, RecordedCall, make_remote_board
from validation_support import write

# The door reads its display files in pieces of this size; line ends are
# put across the seams on purpose.
PIECE = 64 * 1024
ESC = b"\x1b"
_ANSI_DIGIT = (0, 4, 2, 6, 1, 5, 3, 7)


def colour_code(value):
    """The door's colour sequence for a PC attribute value (0-255)."""
    code = ESC + b"[0"
    if value & 0x80:
        code += b";5"
    if value & 0x08:
        code += b";1"
    return code + b";3%d;4%dm" % (_ANSI_DIGIT[value & 7], _ANSI_DIGIT[(value >> 4) & 7])


def apply_colour(attribute, parameters):
    """The attribute after a colour sequence with these parameters."""
    for text in parameters.split(b";"):
        digits = re.match(rb"[0-9]*", text).group(0)
        number = int(digits) % 65536 if digits else 0
        if number == 0:
            attribute = 0x07
        elif number == 1:
            attribute |= 0x08
        elif number == 5:
            attribute |= 0x80
        elif 30 <= number <= 37:
            attribute = (attribute & 0xF8) | _ANSI_DIGIT[number - 30]
        elif 40 <= number <= 47:
            attribute = (attribute & 0x8F) | (_ANSI_DIGIT[number - 40] << 4)
    return attribute


COLOUR_SEQUENCE = re.compile(rb"\x1b\[([0-9][0-9;]*)m")


def dos_lines(data):
    """The lines DOS text reading gives: up to the first Ctrl-Z, CR, LF or
    CR LF ending each line, each line cut to 255 characters, at least one."""
    end = data.find(b"\x1a")
    end = len(data) if end < 0 else end
    lines, at = [], 0
    while True:
        start = at
        while at < end and data[at] not in (13, 10):
            at += 1
        lines.append(data[start:at][:255])
        if at < end:
            at += 1
            if data[at - 1] == 13 and at < end and data[at] == 10:
                at += 1
        if at >= end:
            return lines


def page_start():
    """What the door sends before the first line of its first display
    page (the clear screen), as the golden record of a session with the
    fixture's Intro.Dat has it."""
    record = recorded_stream("validated_with_every_display_file")
    return record[:record.index(b"Welcome to the validation door")]


def shown_stream(data):
    """What an ANSI caller receives for the display page of `data`."""
    stream = page_start()
    attribute = 0x07
    for line in dos_lines(data):
        for sequence in COLOUR_SEQUENCE.finditer(line):
            attribute = apply_colour(attribute, sequence.group(1))
        stream += line + colour_code(0x07) + CRLF + colour_code(attribute)
    return stream + ESC + b"[23;1H" + colour_code(0x0F) + PROMPT


class DisplayFile:
    """A display file of at least `size` bytes: text in the door's colour
    codes and other sequences, CP437 and control characters, lines of every
    length and every kind of line end, some across the seams of the pieces
    the door reads, then an end mark and bytes after it."""

    TEXT = [bytes([b]) for b in range(32, 256) if b != 0xFF] + [b"\a", b"\b", b"\t", b"\f", b"\0"]
    SEQUENCES = [ESC + b"[K", ESC + b"[3C", ESC + b"[s", ESC + b"[u", ESC + b"[2;5H", ESC + b"[1A"]

    def __init__(self, size, seed=19):
        self.random = random.Random(seed)
        self.data = bytearray()
        seams = [PIECE * k for k in range(1, size // PIECE + 1)]
        while len(self.data) < size:
            if seams and len(self.data) > seams[0] - 600:
                self.across(seams.pop(0))
            else:
                self.data += self.line(self.random.choice((0, 12, 40, 79, 120, 254, 255, 256, 700)))
                self.data += self.random.choice((b"\r\n", b"\r\n", b"\r\n", b"\n", b"\r"))
        self.data += b"the last line\r\n\x1aafter the end mark\r\n"

    def line(self, length):
        out = bytearray()
        while len(out) < length:
            pick = self.random.random()
            if pick < 0.08:
                out += colour_code(self.random.randrange(256))
            elif pick < 0.1:
                out += self.random.choice(self.SEQUENCES)
            else:
                out += self.random.choice(self.TEXT)
        return bytes(out[:length])

    def across(self, seam):
        """A line whose end falls on `seam` in one of three ways."""
        way = len(self.data) // PIECE % 3
        if way == 0:    # CR the last byte of a piece, LF the first of the next
            self.data += self.line(seam - 1 - len(self.data)) + b"\r\n"
        elif way == 1:  # a lone CR at the end of a piece, text after it
            self.data += self.line(seam - 1 - len(self.data)) + b"\rX\r\n"
        else:           # a line that runs across the seam and is cut
            self.data += self.line(seam + 300 - len(self.data)) + b"\r\n"


class LargeDisplayFileTest(unittest.TestCase):
    def test_the_caller_gets_every_line_with_its_framing(self):
        data = bytes(DisplayFile(12 * PIECE + 1000).data)
        board, _ = make_remote_board(self)
        write(board, "Intro.Dat", data)
        call = RecordedCall(HeadlessDoor(self, board))
        got = call.until(PROMPT, timeout=60)
        expected = shown_stream(data)
        if got != expected:
            self.fail(difference_report("of the display page", got, expected))


if __name__ == "__main__":
    unittest.main()
