#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpus into tests/fixtures/fuzz/<target>/.

The targets split their input with libFuzzer's FuzzedDataProvider: strings
come from the front (ConsumeRandomLengthString ends at a backslash followed
by any other character, and reads a doubled backslash as one), choices and
numbers from the back, one byte each for small ranges. Each seed puts a
realistic file where the target reads its file, and the choices behind it.
Run it again after changing a target's layout.
"""

import pathlib
import shutil
import struct

ROOT = pathlib.Path(__file__).resolve().parent.parent
FIXTURES = ROOT / "tests" / "fixtures"
OUT = FIXTURES / "fuzz"

CRLF = b"\r\n"
IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240


def lines(*texts, end=CRLF):
    return b"".join(t.encode("latin-1") + end for t in texts)


def as_string(data):
    """`data` as ConsumeRandomLengthString reads it, terminated."""
    return data.replace(b"\\", b"\\\\") + b"\\;"


def fixture(relative):
    return (FIXTURES / relative).read_bytes()


def demo(name):
    return (ROOT / "demo" / name).read_bytes()


EDITOR_CFG = lines("SF", "/HOME/BBS/NODE1\\", "THE LIGHTHOUSE BBS", "JOHN DOE", "0", "20", "30")
HAND_CFG = b"GAP\n/home/bbs/door\nMy Board\r\nSysop\r\n  38400  \r\n100\n $1E \x1a junk after the end"
SHORT_CFG = b"PCB\r\nC:\\PCB\\NODE2\r\n"
BAD_RATE_CFG = lines("WC", "/bbs", "Board", "Sysop", "fast", "20", "-5")

DOOR_INFO = demo("SFDOORS.DAT")
DOOR_INFO_LF = b"\n".join(DOOR_INFO.split(b"\r\n"))


def record(text):
    raw = text.encode("latin-1")[:12]
    return bytes([len(raw)]) + raw.ljust(12, b"\0")


PHONE = demo("PHONE.DAT")
PHONE_FREE_MIDDLE = record("555-123-4567") + record("000-000-0000") + record("555-987-6543")
# A claim left unfinished (80h + the length) behind a finished number.
PHONE_UNFINISHED = record("555-123-4567") + bytes([0x8C]) + b"555-246-8100"
PHONE_ODD = record("555-111-2222") + b"\x20" + b"555-333-4444" + b"\x05" + b"12345" + b"\0" * 7 + b"\x0c555-9"

ANSI_ART = (
    b"\x1b[2J\x1b[0;1;36;40m\xc9" + b"\xcd" * 20 + b"\xbb\r\n"
    b"\x1b[0;37;44m Hello \x1b[1;33mcaller\x1b[0m\r\n"
    b"\x1b[s\x1b[10;30H\x1b[5;31mBLINK\x1b[u\x1b[K"
    b"\x1b[3A\x1b[12C\x1b[2B\x1b[4D\x1b[H\x1b[;5H\x1b[24;80Hcorner"
    b"\ttab\x08\x08 back\x0c\x1b[0;32;40mafter clear\x07\r\n"
)


def targets():
    yield "whole_number_fuzz", {
        "rate": b"38400", "negative": b"-32768", "hex": b"$7FFFFFFF", "plus": b"+0005",
        "too_big": b"2147483648", "blank": b"1200 ", "minimum": b"-2147483648",
    }
    yield "dos_text_fuzz", {
        "config_to_end": EDITOR_CFG + b"\x02",
        "mixed_ends_to_end": fixture("shared/mixed_line_ends.cfg") + b"\x00",
        "door_sys_chosen_reads": as_string(fixture("dropfiles/gap_local/DOOR.SYS"))
        + bytes([0, 1, 1, 0, 2, 1, 0, 1, 1, 1]) + b"\x03",
        "end_mark_to_end": HAND_CFG + b"\x02",
        "long_line_chosen_reads": as_string(b"x" * 300 + b"\r\n 00000000000000000000000000000000005\r\n")
        + bytes([0, 1, 1, 0]) + b"\x01",
    }
    yield "config_file_fuzz", {
        "editor": as_string(EDITOR_CFG),
        "hand_edited": as_string(HAND_CFG),
        "short": as_string(SHORT_CFG),
        "bad_rate": as_string(BAD_RATE_CFG),
        "lf_only": as_string(fixture("shared/lf_only.cfg")),
    }
    # Behind the file: each step's choices, read backwards from the end;
    # the last byte keeps the given file (0 would be the editor's new one),
    # the one before it its length (0 would make it long).
    steps = bytes([0, 1, 0, 1, 2, 3, 3, 4, 2, 5, 6, 1, 2, 3])
    keep = b"\x01\x01"
    yield "phone_database_fuzz", {
        "demo": as_string(PHONE) + b"555-246-8100\\;" + steps + keep,
        "free_slot_in_middle": as_string(PHONE_FREE_MIDDLE) + steps + keep,
        "odd_records": as_string(PHONE_ODD) + steps + keep,
        "new_file": b"\\;" + steps + b"\x00\x00",
        "long_file": as_string(PHONE) + steps + b"\x00\x01",
        # In the order taken: the lock held (6), the unfinished claim taken
        # over (7: a number given, the first string) and finished (8: the
        # claim's index and number); the database opened again (10); the
        # claim again (7: the same number), in use now; a new claim (the
        # second string) left by a door that goes (10); the claim again
        # without the lock, in use; with the lock held, taken over and taken
        # back (9); the count (0).
        "claim_taken_over": as_string(PHONE_UNFINISHED) + b"555-246-8100\\;" + b"555-999-0000\\;"
        + bytes(reversed([6, 7, 0, 2, 8, 0, 1, 10, 7, 1, 7, 0, 2, 10, 7, 1, 6, 7, 1, 9, 0, 1, 0]))
        + keep,
    }
    yield "local_ansi_fuzz", {
        "intro_art": demo("Intro.Dat")[:3000] + b"\x00",
        "moves_and_clears": ANSI_ART + b"\x00",
        # In a window: right, bottom, top, left are read from the back.
        "moves_in_window": ANSI_ART + bytes([60, 20, 4, 10, 1]),
        "long_sequence": b"\x1b[" + b"1;" * 200 + b"m\x1b[\x1b\x1bx\x1b[99999999C" + b"\x00",
    }
    # Bytes from the front (each piece a string), the clock's steps and the
    # choice of the terminal's own sequences from the back.
    yield "key_reader_fuzz", {
        "keys_and_alt": as_string(b"ab\x1b[1~\x1bd\x1b[1;5A\x1bOP") + as_string(b"\x1b")
                        + bytes([200, 0, 1]),
        "esc_then_f9": as_string(b"\x1b\x1b[20~\x1b[[A") + as_string(b"\xc3\xa9") + bytes([3, 0, 0]),
        "long_sequence": as_string(b"\x1b[" + b"1;" * 40 + b"m\x1b[<0;1;1M") + bytes([0, 1]),
    }
    opening = bytes([IAC, DO, 1, IAC, WILL, 24, IAC, WILL, 31, IAC, SB, 31, 0, 80, 0, 25, IAC, SE,
                     IAC, DO, 3, IAC, WILL, 3, IAC, 241])
    yield "telnet_fuzz", {
        "client_opening": opening + b"JOHN DOE\r\n\r\0y\r" + bytes([IAC, IAC]) + b"\x00",
        "door_output": b"\x1b[2J\xfe Hello\r\n\xff\xff\r\0\r\r\n" + b"\x01",
        "conversation": bytes([1, 0, 1, 2, 0, 1, 3, 1, 2]),
    }
    # The choice (a bool) is the last byte: odd reads the caller, even the door.
    yield "utf8_decoder_fuzz", {
        "caller_typing": "Grüße, ░▒▓ €\r\x1b[A".encode("utf-8") + b"\xc3A\xe2\x96\x80\xf0\x9f\x98" + b"\x01",
        "door_output": b"\x1b[0;1;33;40m\xc9\xcd\xbb\xfe \x03\r\n\xb1\xdb\xff" + b"\x00",
    }
    drop = FIXTURES / "dropfiles"
    readers = {"DOOR.SYS": 0, "DORINFO1.DEF": 1, "CALLINFO.BBS": 2, "SFDOORS.DAT": 3,
               "CHAIN.TXT": 4, "TRIBBS.SYS": 5}
    seeds = {}
    for directory in sorted(drop.iterdir()):
        files = {f.name.upper(): f for f in directory.iterdir()}
        if "PCBOARD.SYS" in files:
            pcb, users = files["PCBOARD.SYS"].read_bytes(), files["USERS"].read_bytes()
            seeds[directory.name] = pcb + users + bytes([1, len(pcb), 0, 6])
            continue
        for name, path in files.items():
            lower = 1 if path.name != name else 0
            seeds[directory.name] = path.read_bytes() + bytes([lower, readers[name]])
    yield "drop_files_fuzz", seeds
    # The level and the caller's name from the front; baud rate, seconds,
    # spelling and name from the back.
    after = struct.pack("<i", 38400)[::-1] + struct.pack("<H", 600)[::-1]
    yield "door_info_file_fuzz", {
        "demo_39_lines": b"20\\;" + b"NEW CALLER\\;" + DOOR_INFO + after + bytes([0, 0]),
        "lf_lowercase_sfmain": b"100\\;" + b"John Doe\\;" + DOOR_INFO_LF + after + bytes([1, 1]),
        "short_sfsysop": b"5\\;" + b"X\\;" + lines("1", "NAME") + after + bytes([0, 4]),
        "none": b"\\;\\;" + after + bytes([0, 5]),
    }
    # The level from the front, the minutes (four bytes) from the back, the
    # file between: DOOR.SYS and DOOR32.SYS as the BBSes write them.
    minutes = struct.pack("<i", 30)[::-1]
    yield "bbs_files_fuzz", {
        path.parent.name + "_" + path.name.lower().replace(".", "_"):
            b"25\\;" + path.read_bytes() + minutes
        for path in sorted((FIXTURES / "bbs").glob("*/*"))
        if path.name.lower() in ("door.sys", "door32.sys")
    }
    # Components from the back: separator, kind, name and its recasing.
    yield "dos_path_fuzz", {
        "node1_door_sys": bytes([0, 1, 2, 3, 1, 2, 1, 0, 1, 1, 1]),
        "dots_and_cfg": bytes([7, 1, 1, 6, 2, 1, 5, 3, 0, 1]),
        "odd_component": b"C:\\BBS\\;" + bytes([0, 0, 1, 1, 0]),
    }
    yield "serial_ring_fuzz", {
        "typing": b"\x00" + b"hello\x13\x11world\r" + b"\x05\x01",
        "flood": bytes(range(256)) * 5 + b"\xff\x05",
    }


def main():
    if OUT.exists():
        shutil.rmtree(OUT)
    for target, seeds in targets():
        directory = OUT / target
        directory.mkdir(parents=True)
        for name, data in seeds.items():
            (directory / name).write_bytes(data)
    (OUT / ".gitattributes").write_text("# Seeds are bytes for the fuzzers, whatever they hold.\n* binary\n")


if __name__ == "__main__":
    main()
