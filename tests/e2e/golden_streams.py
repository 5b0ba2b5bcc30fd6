"""Golden records of the caller's byte stream: each recorded session of the
door is stored whole under tests/fixtures/streams/, and a replay of the
same session must send exactly those bytes.

With TOLLMARK_RECORD_STREAMS=1 in the environment the replay writes its
stream as the new record instead (after an intended change of what the
caller sees; review the new record before committing it: this module
run as a program shows a record one screen step per line).

    python3 golden_streams.py ../fixtures/streams/quit_at_the_menu.bin
"""

import os
import sys

from tollmark_e2e import fixture_path

RECORD = os.environ.get("TOLLMARK_RECORD_STREAMS") == "1"

_CONTROL_NAMES = {0x07: "BEL", 0x08: "BS", 0x09: "TAB", 0x0A: "LF", 0x0C: "FF", 0x0D: "CR",
                  0x1B: "ESC"}


def stream_path(name):
    return fixture_path("streams", name + ".bin")


def _symbol(byte):
    if 32 <= byte < 127 and byte != ord("<"):
        return chr(byte)
    if byte in _CONTROL_NAMES:
        return "<%s>" % _CONTROL_NAMES[byte]
    return "<%02Xh>" % byte


def symbolic(data, runs=False):
    """The stream as readable text: printable ASCII as itself, control
    characters by name (<ESC>, <CR>...), other bytes (the PC's upper half,
    "<") in hexadecimal as <C9h>; with `runs`, four or more of one
    non-blank byte as <CDh*77>."""
    out = []
    i = 0
    while i < len(data):
        end = i
        while end < len(data) and data[end] == data[i]:
            end += 1
        if runs and end - i >= 4 and data[i] != 32:
            out.append("<%02Xh*%d>" % (data[i], end - i))
            i = end
        else:
            out.append(_symbol(data[i]))
            i += 1
    return "".join(out)


def first_difference(got, expected):
    """The offset of the first byte in which two streams differ (the
    shorter one's length when one is the start of the other), or None."""
    for offset, (a, b) in enumerate(zip(got, expected)):
        if a != b:
            return offset
    return None if len(got) == len(expected) else min(len(got), len(expected))


def difference_report(name, got, expected, context=60):
    offset = first_difference(got, expected)
    start = max(0, offset - context)
    return ("the caller's stream differs from the record %s at byte %d (%d bytes sent, %d recorded)"
            "\n  before:   ...%s\n  sent:     %s...\n  recorded: %s..."
            % (name, offset, len(got), len(expected), symbolic(got[start:offset]),
               symbolic(got[offset:offset + context]), symbolic(expected[offset:offset + context])))


def recorded_stream(name):
    with open(stream_path(name), "rb") as f:
        return f.read()


def record_up_to(name, marker):
    """The start of a record, up to and including the first `marker`: what
    a caller has seen when the door first waits there."""
    stream = recorded_stream(name)
    return stream[:stream.index(marker) + len(marker)]


def assert_golden_stream(testcase, name, got):
    """Compares a session's stream with its record (or records it)."""
    path = stream_path(name)
    if RECORD:
        with open(path, "wb") as f:
            f.write(got)
        return
    expected = recorded_stream(name)
    if got != expected:
        testcase.fail(difference_report(name, got, expected))


def main():
    """Shows recorded streams symbolically, one screen step per line: a new
    line after each CR LF and before each cursor move and screen clear."""
    for path in sys.argv[1:]:
        with open(path, "rb") as f:
            text = symbolic(f.read(), runs=True)
        text = text.replace("<CR><LF>", "<CR><LF>\n")
        for mark in ("<ESC>[2J", "<FF>"):
            text = text.replace(mark, "\n" + mark)
        lines = []
        for line in text.split("\n"):
            pieces = line.split("<ESC>[")
            step = pieces[0]
            for piece in pieces[1:]:
                if piece[:1].isdigit() and "H" in piece and piece.index("H") < 6 and \
                        all(c.isdigit() or c == ";" for c in piece[:piece.index("H")]):
                    lines.append(step)
                    step = ""
                step += "<ESC>[" + piece
            lines.append(step)
        print("== %s" % path)
        for line in lines:
            if line:
                print(line)


if __name__ == "__main__":
    main()
