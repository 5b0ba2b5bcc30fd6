"""Hostile files under the real door and editor: garbage and NUL bytes in
every text file the programs read, a megabyte line without a line end,
files of only Ctrl-Z, numbers beyond 32 bits, negative counts, a phone
database larger than its 16-bit record count, a record whose length byte
is 255, and directories standing where files belong. Each case must end
with a clear message or a sane value, within its time, without a sanitizer
report, and without changing a file that should not change.

The door runs headless for a remote caller on a socket (reliability_support);
the editor runs on a real terminal in tmux."""

import os
import random
import shutil
import threading
import signal
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

from reliability_support import (CALLER_NAME, Board, RemoteCaller, answer_prompts, config,
                                 door_info, door_sys)
from tollmark_e2e import (FIXTURE_NUMBER, Tmux, build_path, crash_report, door_in_tmux_with_caller,
                          make_temp_dir, phone_record, wait_until)

BLOCK = b"\xfe"
# Standard error shows the PC characters as UTF-8.
NOTICE = "\u25a0".encode()
MEGABYTE = 1 << 20
# Countdown of the rules (about 18 s) plus a generous margin for a loaded machine.
RULES_DEADLINE = 90.0
DEADLINE = 45.0


def garbage(seed, size=3000):
    """Reproducible binary garbage holding NULs, CRs, LFs, Ctrl-Z, ESC and
    8-bit bytes."""
    data = bytearray(random.Random(seed).randbytes(size))
    for at, byte in ((5, 0), (17, 0x1b), (40, 0x0d), (41, 0x0a), (80, 0x9b), (120, 0xff)):
        data[at % size] = byte
    return bytes(data)


def salted(lines):
    """Each line of a real file with NULs and 8-bit bytes after its text."""
    return b"".join(line + b"\0\xff\x9b\x1b\r\n" for line in lines)


def numbered_records(count, first=0):
    """`count` distinct 12-character numbers, none of them a free slot."""
    return b"".join(phone_record(b"%03d-%03d-%04d" % (100 + (n // 10000000) % 900,
                                                      (n // 10000) % 1000, n % 10000))
                    for n in range(first, first + count))


def process_sleeping(pid):
    """The process is blocked in a wait (state S), or gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "S"
    except (FileNotFoundError, IndexError):
        return True  # it has ended: nothing more to wait for


def lines_of(data):
    return data.split(b"\r\n")


class Case:
    """One hostile input for the door: `setup(board)` plants it; the run
    must end with `code`; `stderr` and `line` are texts that the sysop's
    standard error and the caller must have got; the files named in
    `unchanged` must be byte-identical afterwards; `check(board, before,
    caller)` looks at the rest."""

    def __init__(self, name, setup, code=0, stderr=(), line=(), unchanged=(), check=None,
                 deadline=DEADLINE, terminate=False):
        self.name, self.setup, self.code, self.terminate = name, setup, code, terminate
        self.stderr, self.line = stderr, line
        self.unchanged, self.check, self.deadline = unchanged, check, deadline


ALL_FILES = ("TMARK.CFG", "PHONE.DAT", "SFDOORS.DAT", "TMARK.LOG")
VALIDATED = b"Upgrade Complete"


def planted(name, data, in_drop=False):
    def setup(board):
        if in_drop:
            board.write_drop(name, data)
        else:
            board.write(name, data)
    return setup


def directory(name, in_drop=False):
    return lambda board: board.replace_by_directory(name, in_drop)


def config_lines(**fields):
    return lambda board: board.write("TMARK.CFG", config(board.drop, **fields))


def drop_type(bbs_type, name, data):
    def setup(board):
        board.write("TMARK.CFG", config(board.drop, bbs_type=bbs_type))
        os.remove(os.path.join(board.drop, "DOOR.SYS"))
        for part, content in ([(name, data)] if isinstance(name, str) else zip(name, data)):
            board.write_drop(part, content)
    return setup


def both(*setups):
    def setup(board):
        for step in setups:
            step(board)
    return setup


# --- checks of what a run left behind ---

def validated_with(level=b"20", seconds=b"1800", number=FIXTURE_NUMBER, name=CALLER_NAME,
                   stored=None):
    """The door information file rewritten whole, PHONE.DAT grown by the
    caller's record (`stored`, the number's 12-character form; the number
    itself by default), one log line."""
    def check(test, board, before, caller):
        info = board.read("SFDOORS.DAT")
        test.assertTrue(info.endswith(b"\r\n"))
        lines = lines_of(info)[:-1]
        test.assertEqual(len(lines), 39)
        test.assertEqual(lines[1], name)
        test.assertEqual(lines[10], level)
        test.assertEqual(lines[15], seconds)
        whole = len(before["PHONE.DAT"]) // 13 * 13
        test.assertEqual(board.read("PHONE.DAT"),
                         before["PHONE.DAT"][:whole] + phone_record(stored or number))
        log = board.read("TMARK.LOG")
        test.assertEqual(log.count(b"\r\n"), 1)
        test.assertTrue(log.startswith(BLOCK + b" ") and b"Validated=Yes NewSec=" + level in log)
    return check


def validated_without_record(test, board, before, caller):
    """A database that holds all the records its count can: the caller is
    upgraded and logged, and nothing is written past the last countable
    record."""
    test.assertIn(VALIDATED, caller.text())
    test.assertEqual(board.read("PHONE.DAT"), before["PHONE.DAT"])
    test.assertIn(b"Validated=Yes", board.read("TMARK.LOG"))


def refused(test, board, before, caller):
    test.assertIn(b"NOT ", caller.text())
    test.assertIn(b"eligible for automatic upgrade at this time.", caller.text())
    test.assertIn(b"Validated=No \r\n", board.read("TMARK.LOG"))


def log_kept_and_grown(test, board, before, caller):
    log = board.read("TMARK.LOG")
    old = before["TMARK.LOG"]
    test.assertTrue(log.startswith(old))
    test.assertEqual(log[len(old):].count(b"\r\n"), 1)
    test.assertIn(b" Marcus Wendt Validated=Yes NewSec=20 \r\n", log[len(old):])


def file_shown(text):
    def check(test, board, before, caller):
        test.assertIn(text, caller.text())
        validated_with()(test, board, before, caller)
    return check


def no_log(test, board, before, caller):
    test.assertFalse(os.path.exists(board.path("TMARK.LOG")))


def refused_without_number(test, board, before, caller):
    """No number on line 31: not eligible, and no reason screen (nothing is
    in use), no log line, no record."""
    test.assertIn(b"eligible for automatic upgrade at this time.", caller.text())
    test.assertNotIn(b"Find Out Why", caller.text())
    no_log(test, board, before, caller)


DOOR_CASES = [
    # The configuration file.
    Case("config garbage", planted("TMARK.CFG", garbage(1)), 0,
         stderr=[NOTICE + b" Error in configuration"], unchanged=ALL_FILES, check=no_log),
    Case("config megabyte line", planted("TMARK.CFG", b"gap" * (MEGABYTE // 3)), 0,
         stderr=[NOTICE + b" Error in configuration--invalid BBS type '" + b"GAP" * 85 + b"'!"],
         unchanged=ALL_FILES, check=no_log),
    Case("config only Ctrl-Z", planted("TMARK.CFG", b"\x1a" * 4096), 0,
         stderr=[NOTICE + b" Error in configuration--invalid BBS type ''!"], unchanged=ALL_FILES),
    Case("config NUL in the BBS type", config_lines(bbs_type=b"GAP\0"), 0,
         stderr=[NOTICE + b" Error in configuration--invalid BBS type 'GAP '!"],
         unchanged=ALL_FILES),
    Case("config locked rate beyond 32 bits", config_lines(locked=b"4294967296"), 0,
         stderr=[NOTICE + b" Error in configuration file 'TMARK.CFG'!"], unchanged=ALL_FILES),
    Case("config negative locked rate", config_lines(locked=b"-38400"), 0,
         line=[VALIDATED], check=validated_with()),
    Case("config minutes beyond 32 bits", config_lines(minutes=b"99999999999"), 0,
         check=validated_with(seconds=b"0")),
    Case("config negative minutes", config_lines(minutes=b"-30"), 0,
         check=validated_with(seconds=b"0")),
    Case("config minutes past 16 bits of seconds", config_lines(minutes=b"1093"), 0,
         check=validated_with(seconds=b"65520")),
    # A level that is no number would wipe the caller's level on the BBS.
    Case("config level of garbage", config_lines(level=b"\0\x1b]0;owned\x07\xff"), 0,
         stderr=[NOTICE + b" Error in configuration file 'TMARK.CFG'!"], unchanged=ALL_FILES),
    Case("config is a directory", directory("TMARK.CFG"), 0,
         stderr=[NOTICE + b" ERROR: Unable to open file 'TMARK.CFG'!"],
         unchanged=ALL_FILES[1:]),

    # DOOR.SYS.
    # Garbage names no port: a local session whose time is used up at once.
    Case("DOOR.SYS garbage", planted("DOOR.SYS", garbage(2), in_drop=True), 0,
         unchanged=ALL_FILES, check=no_log),
    # The flag line no longer says GR: the caller is asked for ANSI first.
    Case("DOOR.SYS salted with NULs", planted("DOOR.SYS", salted(lines_of(door_sys())[:-1]),
                                              in_drop=True), 0,
         line=[b"Please Wait While We Check For ANSI Terminal"],
         # Written without its control characters.
         check=validated_with(name=CALLER_NAME + b"\xff\x9b")),
    # Port 0 on a headless door: a local session nobody can type into. It
    # waits for the sysop's keys, until the idle time-out or a signal.
    Case("DOOR.SYS naming no port", planted("DOOR.SYS", door_sys(port=b"COM0:"), in_drop=True),
         0, unchanged=ALL_FILES, check=no_log, terminate=True),
    Case("DOOR.SYS name with NUL and escapes", planted("DOOR.SYS", door_sys(
        name=b"Mar\0cus \x1b[2J\x9b\xff"), in_drop=True), 0,
         check=validated_with(name=b"Marcus [2J\x9b\xff")),
    Case("DOOR.SYS megabyte line", planted("DOOR.SYS", b"COM1:" + b"9" * MEGABYTE,
                                           in_drop=True), 0,
         unchanged=ALL_FILES, check=no_log),
    Case("DOOR.SYS only Ctrl-Z", planted("DOOR.SYS", b"\x1a" * 4096, in_drop=True), 0,
         unchanged=ALL_FILES, check=no_log),
    Case("DOOR.SYS negative time left", planted("DOOR.SYS", door_sys(minutes=b"-5"),
                                                in_drop=True), 0,
         unchanged=ALL_FILES, check=no_log),
    Case("DOOR.SYS negative security level", planted("DOOR.SYS", door_sys(level=b"-1"),
                                                     in_drop=True), 0,
         check=validated_with()),
    Case("DOOR.SYS negative rate", planted("DOOR.SYS", door_sys(rate=b"-2400"), in_drop=True),
         0, check=validated_with()),
    Case("DOOR.SYS rate beyond 32 bits", planted("DOOR.SYS", door_sys(rate=b"99999999999"),
                                                 in_drop=True), 0,
         stderr=[NOTICE + b" ERROR: Could not read from file: "], unchanged=ALL_FILES),
    Case("DOOR.SYS time left beyond 16 bits", planted("DOOR.SYS", door_sys(minutes=b"65541"),
                                                      in_drop=True), 0,
         check=validated_with()),
    Case("DOOR.SYS is a directory", directory("DOOR.SYS", in_drop=True), 0,
         stderr=[b"DOOR.SYS not found!"], unchanged=ALL_FILES),

    # The other drop files, garbage each.
    Case("DORINFO1.DEF garbage", drop_type(b"RBBS", "DORINFO1.DEF", garbage(3)), 0,
         unchanged=ALL_FILES[1:], check=no_log),
    Case("CALLINFO.BBS garbage", drop_type(b"WC", "CALLINFO.BBS", garbage(4)), 0,
         unchanged=ALL_FILES[1:], check=no_log),
    Case("drop SFDOORS.DAT garbage", drop_type(b"SF", "SFDOORS.DAT", garbage(5)), 0,
         unchanged=ALL_FILES[1:], check=no_log),
    Case("CHAIN.TXT garbage", drop_type(b"WWIV", "CHAIN.TXT", garbage(6)), 0,
         unchanged=ALL_FILES[1:], check=no_log),
    Case("TRIBBS.SYS garbage", drop_type(b"TRIBBS", "TRIBBS.SYS", garbage(7)), 0,
         unchanged=ALL_FILES[1:], check=no_log),
    Case("PCBOARD.SYS and USERS garbage",
         drop_type(b"PCB", ("PCBOARD.SYS", "USERS"), (garbage(8, 128), garbage(9, 800))), 0,
         unchanged=ALL_FILES[1:], check=no_log),
    Case("PCBOARD.SYS negative user record",
         drop_type(b"PCB", ("PCBOARD.SYS", "USERS"),
                   (b"\0" * 11 + b"Y" + b"\0" * 6 + b"2400 " + b"\xff\xff" + b" " * 59 +
                    b"MARCUS WENDT".ljust(25) + b"\x2d\x00" + b" " * 14 + b"1  ",
                    b"\x1e" * 400)), 0,
         stderr=[NOTICE + b" ERROR reading from file: ", b"USERS!"], unchanged=ALL_FILES[1:], check=no_log),

    # The door information file in the door's directory.
    # Garbage that ends (Ctrl-Z) before line 31 gives the caller no number.
    Case("door information garbage", planted("SFDOORS.DAT", garbage(10)), 0,
         unchanged=ALL_FILES, check=refused_without_number),
    Case("door information megabyte line", planted("SFDOORS.DAT", b"\xff" * MEGABYTE), 0,
         unchanged=ALL_FILES, check=refused_without_number),
    Case("door information only Ctrl-Z", planted("SFDOORS.DAT", b"\x1a" * 4096), 0,
         unchanged=ALL_FILES, check=refused_without_number),
    Case("door information number with NULs", planted("SFDOORS.DAT", door_info(
        b"555\0246\x008100\xff\x1b[2J and more")), 0,
         # Longer than a record: stored as its digits.
         check=validated_with(number=b"555\0246\x008100\xff\x1b[2J and more",
                              stored=b"555681002")),
    Case("door information is a directory", directory("SFDOORS.DAT"), 255,
         stderr=[NOTICE + b" An error occurred reading SFDOORS.DAT!", NOTICE + b" Halting!!!"],
         unchanged=ALL_FILES, check=no_log),

    # PHONE.DAT.
    Case("phone garbage", planted("PHONE.DAT", garbage(11, 13 * 80 + 7)), 0,
         check=validated_with()),
    Case("phone only Ctrl-Z", planted("PHONE.DAT", b"\x1a" * (13 * 30)), 0,
         check=validated_with()),
    Case("phone of 40,000 records", planted("PHONE.DAT", numbered_records(40000)), 0,
         unchanged=("PHONE.DAT",), check=validated_without_record),
    Case("phone of 40,000 records, caller past the count",
         planted("PHONE.DAT", numbered_records(35000) + phone_record(FIXTURE_NUMBER) +
                 numbered_records(4999, 35000)), 0,
         unchanged=("PHONE.DAT",), check=validated_without_record),
    Case("phone of 40,000 records, caller within the count",
         planted("PHONE.DAT", numbered_records(30000) + phone_record(FIXTURE_NUMBER) +
                 numbered_records(9999, 30000)), 0,
         unchanged=("PHONE.DAT", "SFDOORS.DAT"), check=refused),
    Case("phone record with length byte 255",
         planted("PHONE.DAT", numbered_records(3) + b"\xff" + FIXTURE_NUMBER), 0,
         unchanged=("PHONE.DAT", "SFDOORS.DAT"), check=refused),
    Case("phone is a directory", directory("PHONE.DAT"), 255,
         stderr=[NOTICE + b" PHONE.DAT Was Not Found!", NOTICE + b" Halting!!!"],
         unchanged=("TMARK.CFG", "SFDOORS.DAT"), check=no_log),

    # TMARK.LOG.
    # The log line is written as soon as the upgrade is done: the fatal file
    # error ends the door before "Upgrade Complete", with the upgrade done
    # and the number stored.
    Case("log is a directory", directory("TMARK.LOG"), 5,
         stderr=[b"Fatal file error 5"], line=[b" Validation In Progress!"]),
    Case("log of garbage", planted("TMARK.LOG", garbage(12)), 0, check=log_kept_and_grown),
    Case("log of a megabyte line", planted("TMARK.LOG", b"x" * MEGABYTE), 0,
         check=log_kept_and_grown),

    # The display files.
    Case("Intro.Dat garbage", planted("Intro.Dat", garbage(13)), 0,
         check=validated_with()),
    Case("Intro.Dat megabyte line", planted("Intro.Dat", b"I" * MEGABYTE), 0,
         check=file_shown(b"I" * 255 + b"\x1b[0;37;40m\r\n")),
    Case("Intro.Dat only Ctrl-Z", planted("Intro.Dat", b"\x1a" * 4096), 0,
         check=validated_with()),
    Case("Intro.Dat is a directory", directory("Intro.Dat"), 0, check=validated_with()),
    Case("Valid.Dat garbage", planted("Valid.Dat", garbage(14)), 0, check=validated_with()),
    Case("Valid.Dat megabyte line", planted("Valid.Dat", b"V" * MEGABYTE), 0,
         check=file_shown(b"V" * 255 + b"\x1b[0;37;40m\r\n")),
    Case("Valid.Dat is a directory", directory("Valid.Dat"), 0, check=validated_with()),
    Case("Rules.Dat garbage", planted("Rules.Dat", garbage(15)), 0,
         line=[b"Do You Agree To Abide By These Rules [Y/n]? "], check=validated_with(),
         deadline=RULES_DEADLINE),
    Case("Rules.Dat megabyte line", planted("Rules.Dat", b"R" * MEGABYTE), 0,
         line=[b"R" * 255 + b"\x1b[0;37;40m\r\n"], check=validated_with(), deadline=RULES_DEADLINE),
    Case("Rules.Dat only Ctrl-Z", planted("Rules.Dat", b"\x1a" * 4096), 0,
         line=[b"Do You Agree To Abide By These Rules [Y/n]? "], check=validated_with(),
         deadline=RULES_DEADLINE),
    Case("Rules.Dat is a directory", directory("Rules.Dat"), 0, check=validated_with()),
]


def run_door_case(case, root):
    """Runs one case; returns (case, failure text or None, seconds)."""
    started = time.monotonic()
    test = unittest.TestCase()
    board = Board(root=root)
    try:
        case.setup(board)
        before = board.snapshot()
        caller = RemoteCaller(board.dir)
        try:
            if case.terminate:
                wait_until(lambda: process_sleeping(caller.process.pid), what="the door to wait")
                caller.signal(signal.SIGTERM)
            answer_prompts(caller, time.monotonic() + case.deadline)
            code = caller.wait_exit(timeout=15)
            stderr = caller.stderr()
            report = crash_report(stderr)
            test.assertIsNone(report, "sanitizer or crash report:\n%s" % report)
            test.assertEqual(code, case.code, "exit code; stderr %r; the caller got %r"
                             % (stderr[-400:], caller.text()[-300:]))
            for text in case.stderr:
                test.assertIn(text, stderr)
            for text in case.line:
                test.assertIn(text, caller.text())
            after = board.snapshot()
            for name in case.unchanged:
                test.assertEqual(after.get(name), before.get(name), "%s changed" % name)
            if case.check:
                case.check(test, board, before, caller)
            leftovers = [n for n in os.listdir(board.dir) if n.endswith(".tmp")]
            test.assertEqual(leftovers, [], "temporary files left behind")
        finally:
            caller.close()
        return case, None, time.monotonic() - started
    except AssertionError as error:
        return case, "%s: %s" % (case.name, str(error)[:1500]), time.monotonic() - started
    finally:
        shutil.rmtree(root, True)


class DoorHostileInputTest(unittest.TestCase):
    def test_table_of_hostile_inputs(self):
        base = make_temp_dir(self, prefix="tollmark-hostile-")
        roots = [os.path.join(base, "case%02d" % i) for i in range(len(DOOR_CASES))]
        # The cases are independent processes in directories of their own;
        # running them side by side keeps the countdown cases from adding up.
        with ThreadPoolExecutor(max_workers=8) as pool:
            results = list(pool.map(run_door_case, DOOR_CASES, roots))
        failures = [failure for _, failure, _ in results if failure]
        print("\nhostile inputs, door: %d cases run, %d failed, longest %.1fs"
              % (len(results), len(failures), max(seconds for _, _, seconds in results)))
        self.assertEqual(failures, [], "\n\n".join(failures))


MENU_PROMPT = "[ ] Select - A V D E Q Or Esc ?"
ADD_PROMPT = "Enter Phone Number To Add [ESC Quits]:"  # the terminal keeps no trailing blank
FULL = 32767


class EditorHostileInputTest(unittest.TestCase):
    """tmarkcfg on a real terminal over hostile phone databases; its
    standard error goes to a file, where a sanitizer would report."""

    cases_run = 0

    def start(self, phone):
        self.dir = make_temp_dir(self, prefix="tollmark-hostile-editor-")
        with open(os.path.join(self.dir, "TMARK.CFG"), "wb") as f:
            f.write(config("/BBS/NODE1", bbs_type=b"SF"))
        if phone is None:
            os.mkdir(os.path.join(self.dir, "PHONE.DAT"))
        else:
            with open(os.path.join(self.dir, "PHONE.DAT"), "wb") as f:
                f.write(phone)
        self.errors = os.path.join(self.dir, ".stderr")
        tmux = Tmux("exec %s 2>%s" % (build_path("tmarkcfg"), self.errors), cwd=self.dir)
        self.addCleanup(tmux.kill)
        type(self).cases_run += 1
        return tmux

    def phone(self):
        with open(os.path.join(self.dir, "PHONE.DAT"), "rb") as f:
            return f.read()

    def finish(self, tmux, code=0):
        self.assertEqual(tmux.wait_exit(), code)
        with open(self.errors, "rb") as f:
            self.assertIsNone(crash_report(f.read()))

    def page_through(self, tmux, count):
        """Answers every "<ENTER>" of a list of `count` records."""
        tmux.wait_for("Entries: %d" % count)
        pages = count // 10
        if pages:
            tmux.send_keys("-N", str(pages), "Enter")
        last = "%d) " % count
        tmux.wait_for(lambda screen: any(row.startswith(last) for row in screen.split("\n")),
                      timeout=60)

    def test_database_past_its_record_count(self):
        # 40,000 records: more than the 16-bit count holds. The editor lists
        # and searches the first 32,767 and writes nothing past them.
        phone = numbered_records(40000)
        tmux = self.start(phone)
        tmux.wait_for(MENU_PROMPT)
        tmux.send_text("v")
        self.page_through(tmux, FULL)
        self.assertIn("32767) 100-003-2766", tmux.capture())
        tmux.send_keys("Enter")
        tmux.wait_for(MENU_PROMPT)

        tmux.send_text("a")
        self.page_through(tmux, FULL)
        tmux.wait_for(ADD_PROMPT)
        tmux.send_text("2125550100")
        tmux.wait_for("Is This Correct [Y/n]?")
        tmux.send_text("y")
        # The sysop is told nothing was added; the next pass lists the
        # database again, still full, and the number is not in it.
        tmux.wait_for("212-555-0100 Was Not Added, The DataBase Is Full!")
        tmux.send_keys("Enter")
        self.page_through(tmux, FULL)
        tmux.wait_for(ADD_PROMPT)
        # A number that lies past the count is not seen either.
        tmux.send_keys("Escape")
        tmux.wait_for(MENU_PROMPT)
        tmux.send_text("q")
        self.finish(tmux)
        self.assertEqual(self.phone(), phone)

    def test_garbage_records_are_listed_as_glyphs(self):
        # Bell, BS, LF and CR in a record act on the list as the console's
        # controls do; every other byte is a glyph in its cell.
        phone = bytes(b for b in garbage(21, 13 * 5 + 7) if b not in (7, 8, 10, 13))
        phone += garbage(22, 13 * 5 + 7 - len(phone)).translate(bytes.maketrans(b"\a\b\n\r", b"    "))
        tmux = self.start(phone)
        tmux.wait_for(MENU_PROMPT)
        tmux.send_text("v")
        tmux.wait_for("Entries: 5")
        screen = tmux.wait_for(lambda text: "\n5) " in text)
        rows = [row for row in screen.split("\n") if row[:3] in ("%d) " % n for n in range(1, 6))]
        self.assertEqual(len(rows), 5, screen)
        for row in rows:
            self.assertFalse(any(ord(c) < 32 or 0x7f <= ord(c) < 0xa0 for c in row), repr(row))
            self.assertLessEqual(len(row), 3 + 12)
        tmux.send_keys("Enter")
        tmux.wait_for(MENU_PROMPT)
        tmux.send_text("q")
        self.finish(tmux)
        self.assertEqual(self.phone(), phone)

    def test_record_with_length_byte_255(self):
        # The record reads as its whole 12-byte text: the number is there.
        phone = numbered_records(2) + b"\xff" + b"212-555-0100"
        tmux = self.start(phone)
        tmux.wait_for(MENU_PROMPT)
        tmux.send_text("a")
        tmux.wait_for("3) 212-555-0100")
        tmux.wait_for(ADD_PROMPT)
        tmux.send_text("2125550100")
        tmux.wait_for("Is This Correct [Y/n]?")
        tmux.send_text("y")
        tmux.wait_for("212-555-0100 Already Exists In DataBase!")
        tmux.send_keys("Enter")
        tmux.wait_for(ADD_PROMPT)
        tmux.send_keys("Escape")
        tmux.wait_for(MENU_PROMPT)
        tmux.send_text("q")
        self.finish(tmux)
        self.assertEqual(self.phone(), phone)

    def test_directory_in_place_of_the_database(self):
        tmux = self.start(None)
        self.finish(tmux, code=5)
        self.assertIn("5", tmux.capture())
        self.assertTrue(os.path.isdir(os.path.join(self.dir, "PHONE.DAT")))

    @classmethod
    def tearDownClass(cls):
        print("\nhostile inputs, editor: %d cases run" % cls.cases_run)


# What a hostile caller sends to reach the sysop's terminal: title changes
# (OSC, 7-bit and 8-bit), a device status request, the alternate screen on
# and off, the cursor hidden, bracketed paste, mouse reporting, a device
# control string, printer passthrough and a full reset.
TERMINAL_ATTACK = (b"\x1b]0;PWNED-TITLE\x07" b"\x1b]2;PWNED-TITLE\x1b\\" b"\x1b[6n"
                   b"\x1b[?1049l" b"\x1b[?1049h" b"\x1b[?47h" b"\x1b[?25l" b"\x1b[?2004h"
                   b"\x1b[200~pasted\x1b[201~" b"\x1b[?1000h\x1b[?1006h" b"\x9b?25l"
                   b"\x9d0;PWNED-C1\x9c" b"\x90+p544e\x9c" b"\x1bP1$r\x1b\\" b"\x1b[5i" b"\x1bc")
TERMINAL_STATE = ("#{pane_title}|#{alternate_on}|#{cursor_flag}|#{mouse_any_flag}|"
                  "#{mouse_sgr_flag}|#{keypad_flag}|#{insert_flag}|#{origin_flag}|#{wrap_flag}")


class CallerEscapesTest(unittest.TestCase):
    """The caller's bytes reach the sysop's terminal only as cells: the
    door's console in tmux, the caller on a socket handed over as fd 3."""

    def setUp(self):
        self.board = Board(self)
        self.tmux, self.caller = door_in_tmux_with_caller(self, self.board.dir)
        self.addCleanup(self.caller.close)
        self.drain = threading.Thread(target=self._drain, daemon=True)
        self.drain.start()

    def _drain(self):
        try:
            while self.caller.recv(65536):
                pass
        except OSError:
            pass

    def state(self):
        return self.tmux._tmux("display-message", "-p", "-t", "main", TERMINAL_STATE).strip()

    def assert_only_cells(self, before, marker):
        # Enter first: the marker starts a row of its own, however far the
        # caller's earlier bytes (some perhaps read at the menu) have come.
        self.caller.sendall(b"\r" + marker)
        screen = self.tmux.wait_for(marker.decode())
        self.assertEqual(self.state(), before)
        self.assertNotIn("PWNED", self.state())
        self.assertFalse(any(ord(c) < 32 and c != "\n" for c in screen), repr(screen))
        return screen

    def test_escape_sequences_at_the_menu_and_in_chat(self):
        tmux = self.tmux
        tmux.wait_for("What Is Your Preference")
        before = self.state()

        # At the menu every key but B and Q is ignored and nothing is shown.
        self.caller.sendall(TERMINAL_ATTACK)
        tmux.send_keys("F10")
        tmux.wait_for("[ Chat Mode ]")
        self.assertEqual(self.state(), before)

        # In chat the caller's characters are shown: as glyphs in cells.
        # Enter first, so the attack starts a row of its own and wraps the
        # same way whatever the menu had not read yet when chat began (those
        # bytes come first in chat, and a word cut by the wrap would miss).
        self.caller.sendall(b"\r" + TERMINAL_ATTACK)
        screen = self.assert_only_cells(before, b"ENDMARK")
        self.assertIn("pasted", screen)
        tmux.send_keys("Escape")
        tmux.wait_for("Begin Validation?")
        self.caller.sendall(b"q")
        self.assertEqual(tmux.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
