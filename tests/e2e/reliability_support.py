"""Helpers of the reliability tests: a board directory for a remote caller
(a GAP board: DOOR.SYS naming COM1 and a rate), the door started headless
with the caller at the far end of a socket handed over as fd:3, a driver
that answers the door's prompts the way a caller who wants validation
does, and the checks every run shares (no sanitizer report, no hang)."""

import os
import shutil
import socket
import subprocess
import tempfile
import threading
import time

from tollmark_e2e import (DEFAULT_TIMEOUT, FIXTURE_NUMBER, build_path, dos_lines, drain_line,
                          exit_code_of, fixture_path, make_temp_dir, stop_process)

CALLER_NAME = b"Marcus Wendt"

def door_sys(name=CALLER_NAME, port=b"COM1:", rate=b"38400", level=b"30", minutes=b"45",
             graphics=b"GR"):
    """A DOOR.SYS of 20 lines for a remote caller on `port` at `rate`."""
    lines = [port, rate, b"8", b"1", rate, b"Y", b"Y", b"Y", b"Y", name, b"Bremerton, WA",
             b"360 555-0142", b"360 555-0199", b"SECRET", level, b"17", b"03/06/96", b"2700",
             minutes, graphics]
    return dos_lines(lines)


def door_info(number=FIXTURE_NUMBER):
    """The fixture's door information file with `number` on line 31."""
    with open(fixture_path("validation", "SFDOORS.DAT"), "rb") as f:
        lines = f.read().split(b"\r\n")[:39]
    lines[30] = number
    return dos_lines(lines)


def config(drop_dir, bbs_type=b"GAP", locked=b"0", level=b"20", minutes=b"30"):
    return dos_lines([bbs_type, drop_dir.upper().encode(), b"THE LIGHTHOUSE BBS", b"HAROLD FINCH",
                      locked, level, minutes])


def make_node(main, name, caller_name, number, rate=b"38400"):
    """A node's own directory in the door's main directory `main`, as a
    multi-node BBS keeps it: TMARK.CFG, its drop directory with DOOR.SYS,
    its door information file giving `number`, and PHONE.DAT and TMARK.LOG
    as symbolic links to the shared copies in `main`. Returns its path."""
    directory = os.path.join(main, name)
    drop = os.path.join(directory, "drop")
    os.makedirs(drop)
    with open(os.path.join(directory, "TMARK.CFG"), "wb") as f:
        f.write(config(drop))
    with open(os.path.join(drop, "DOOR.SYS"), "wb") as f:
        f.write(door_sys(name=caller_name, rate=rate))
    with open(os.path.join(directory, "SFDOORS.DAT"), "wb") as f:
        f.write(door_info(number))
    # The log need not exist yet: the first decision creates it through the link.
    for shared in ("PHONE.DAT", "TMARK.LOG"):
        os.symlink(os.path.join("..", shared), os.path.join(directory, shared))
    return directory


class Board:
    """A door directory with TMARK.CFG, PHONE.DAT and SFDOORS.DAT, and the
    BBS's drop directory beside it holding DOOR.SYS."""

    def __init__(self, testcase=None, root=None):
        self.root = root or make_temp_dir(testcase, prefix="tollmark-reliability-")
        self.dir = os.path.join(self.root, "door")
        self.drop = os.path.join(self.root, "drop")
        os.makedirs(self.dir, exist_ok=True)
        os.makedirs(self.drop, exist_ok=True)
        self.write("TMARK.CFG", config(self.drop))
        shutil.copy(fixture_path("validation", "PHONE.DAT"), self.path("PHONE.DAT"))
        self.write("SFDOORS.DAT", door_info())
        self.write_drop("DOOR.SYS", door_sys())

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def write_drop(self, name, data):
        with open(os.path.join(self.drop, name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def replace_by_directory(self, name, in_drop=False):
        path = os.path.join(self.drop if in_drop else self.dir, name)
        if os.path.lexists(path):
            os.remove(path)
        os.mkdir(path)

    def snapshot(self):
        """Every regular file of the door directory with its bytes."""
        files = {}
        for name in sorted(os.listdir(self.dir)):
            if os.path.isfile(self.path(name)):
                files[name] = self.read(name)
        return files


class RemoteCaller:
    """The door (or another program of the build) started headless in
    `cwd`, COM1 being our end of a socket pair as fd:3. A thread drains
    the caller's side all the time, so the door never blocks sending, and
    answers the ANSI probe (the cursor-position request) when asked."""

    PROBE = b"\x1b[6n"

    def __init__(self, cwd, args=("TMARK.CFG",), program="tmark", env=None, answer_probe=True,
                 run_as=()):
        self.caller, door_end = socket.socketpair()
        self.received = bytearray()
        self.cursor = 0  # what the prompt driver has already answered
        self.answer_probe = answer_probe
        self.condition = threading.Condition()
        self.closed = False
        # Outside the board: its directory may be a full disk.
        self.stderr_file = tempfile.TemporaryFile()
        environment = dict(os.environ)
        environment.update(env or {})
        # The descriptor keeps its number in the door, as a BBS hands it over.
        environment["TMARK_COM1"] = "fd:%d" % door_end.fileno()
        # `run_as`: a command that runs the program as another user
        # (setpriv ...), as a BBS that starts its doors so does.
        self.process = subprocess.Popen(
            list(run_as) + [build_path(program)] + list(args), cwd=cwd, env=environment,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self.stderr_file,
            start_new_session=True, pass_fds=(door_end.fileno(),))
        door_end.close()  # the door holds the only copy: its end is the caller's carrier
        self.thread = threading.Thread(target=self._drain, daemon=True)
        self.thread.start()

    def _drain(self):
        probes = 0

        def answer_probes():
            nonlocal probes
            while self.received.count(self.PROBE) > probes:
                probes += 1
                self.send(b"\x1b[12;40R")

        drain_line(self, lambda: self.caller.recv(65536),
                   answer_probes if self.answer_probe else None)

    # --- the caller's keys and screen ---
    def send(self, data):
        try:
            self.caller.sendall(data)
        except OSError:
            pass  # the door has gone; its exit code tells the rest

    def text(self):
        with self.condition:
            return bytes(self.received)

    def wait_for(self, expected, timeout=DEFAULT_TIMEOUT, start=0):
        """Waits until the caller has received `expected` at or after
        `start`; returns the offset just past it."""
        deadline = time.monotonic() + timeout
        with self.condition:
            while True:
                at = self.received.find(expected, start)
                if at >= 0:
                    return at + len(expected)
                left = deadline - time.monotonic()
                if left <= 0 or self.closed:
                    raise AssertionError("%s waiting for %r; the caller got %r"
                                         % ("line closed" if self.closed else "timed out",
                                            expected, bytes(self.received[-600:])))
                self.condition.wait(left)

    def wait_closed(self, timeout=DEFAULT_TIMEOUT):
        """Waits until the door's end of the line is gone: only then has
        everything the door sent been received."""
        with self.condition:
            if not self.condition.wait_for(lambda: self.closed, timeout):
                raise AssertionError("the line stayed open; the caller got %r"
                                     % bytes(self.received[-600:]))

    def hang_up(self):
        """The caller drops the line."""
        try:
            self.caller.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.caller.close()

    # --- the program ---
    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        """The exit code, once everything the program sent has been
        received; the program is killed (and the test fails) when it does
        not end in time."""
        try:
            code = exit_code_of(self.process, timeout)
        except AssertionError as error:
            raise AssertionError("%s; the caller got %r" % (error, self.text()[-600:])) from None
        self.wait_closed()
        return code

    def stderr(self):
        self.stderr_file.flush()
        self.stderr_file.seek(0)
        return self.stderr_file.read()

    def signal(self, number):
        if self.process.poll() is None:
            os.kill(self.process.pid, number)

    def kill(self):
        stop_process(self.process)

    def close(self):
        self.kill()
        try:
            self.caller.close()
        except OSError:
            pass
        self.stderr_file.close()


# The door's prompts and what a caller who wants to be validated answers.
# "<ENTER> To Continue" covers both the press-Enter prompt and the end of
# the rules' countdown.
PROMPTS = (
    (b" What Is Your Preference ", b"B"),
    (b"<ENTER> To Continue", b"\r"),
    (b"Do You Agree To Abide By These Rules [Y/n]? ", b"Y"),
    (b" Press <ENTER> To Find Out Why?", b"\r"),
)


def answer_prompts(caller, deadline):
    """Answers every prompt the door shows, in the order shown, until the
    door ends or `deadline` (time.monotonic) passes. Returns the answers
    given."""
    answers = []
    while caller.process.poll() is None and time.monotonic() < deadline:
        with caller.condition:
            found = None
            for prompt, answer in PROMPTS:
                at = caller.received.find(prompt, caller.cursor)
                if at >= 0 and (found is None or at < found[0]):
                    found = (at, prompt, answer)
            if found is None:
                caller.condition.wait(0.2)
                continue
            caller.cursor = found[0] + len(found[1])
        caller.send(found[2])
        answers.append(found[2])
    return answers
