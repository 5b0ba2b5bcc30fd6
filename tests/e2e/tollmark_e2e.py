"""Shared helpers of the end-to-end tests: where the build is, scratch
directories, and a private tmux server that runs one program on an 80 x 25
terminal, types into it and reads the screen back.

    with Tmux([build_path("tmarkcfg")], cwd=board) as tmux:
        tmux.wait_for("Main Menu")
        tmux.send_keys("F6")
        tmux.send_text("555-1212")
        self.assertEqual(tmux.wait_exit(), 0)
"""

import os
import re
import select
import shlex
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.abspath(os.environ.get("TOLLMARK_BUILD", os.path.join(HERE, "..", "..", "build")))
FIXTURES = os.path.abspath(os.environ.get("TOLLMARK_FIXTURES", os.path.join(HERE, "..", "fixtures")))

DEFAULT_TIMEOUT = 15.0
POLL_INTERVAL = 0.05


def build_path(name):
    """A program of the build directory (tmark, tmarkcfg, helper programs)."""
    return os.path.join(BUILD, name)


def fixture_path(*parts):
    return os.path.join(FIXTURES, *parts)


def make_temp_dir(owner=None, prefix="tollmark-"):
    """A fresh scratch directory, removed at the end of `owner`: a test
    (its cleanup) or a test class (its class cleanup, from setUpClass);
    kept when no owner is given."""
    path = tempfile.mkdtemp(prefix=prefix)
    if isinstance(owner, type):
        owner.addClassCleanup(shutil.rmtree, path, True)
    elif owner is not None:
        owner.addCleanup(shutil.rmtree, path, True)
    return path


# What a sanitizer or the C++ runtime writes when something went wrong.
CRASH_MARKS = (b"Sanitizer", b"runtime error:", b"terminate called", b"Segmentation fault",
               b"Aborted", b"core dumped")


def crash_report(stderr):
    """The part of a program's standard error that shows a crash, or None."""
    for mark in CRASH_MARKS:
        if mark in stderr:
            return stderr.decode("latin-1")
    return None


def stop_process(process):
    """Kills a started program (subprocess.Popen) that still runs."""
    if process.poll() is None:
        process.kill()
        process.wait()


def exit_code_of(process, timeout=DEFAULT_TIMEOUT, what="the program"):
    """The exit code of a started program (subprocess.Popen); one that does
    not end in time is killed, and the test fails."""
    try:
        return process.wait(timeout)
    except subprocess.TimeoutExpired:
        stop_process(process)
        raise AssertionError("%s did not end within %.0fs" % (what, timeout)) from None


# The number on line 31 of the fixture door information file
# (fixtures/validation/SFDOORS.DAT).
FIXTURE_NUMBER = b"555-246-8100"


def dos_lines(lines):
    """Lines (bytes, or text in the PC character set) each ended by CR LF,
    as the BBS and the editor write their files."""
    return b"".join((line.encode("cp437") if isinstance(line, str) else line) + b"\r\n"
                    for line in lines)


def write_dos_lines(path, lines):
    with open(path, "wb") as f:
        f.write(dos_lines(lines))
    return path


def phone_record(number):
    """One 13-byte record of PHONE.DAT: the length, the number (at most 12
    characters; bytes, or text in the PC character set), NUL fill."""
    data = number.encode("cp437") if isinstance(number, str) else number
    if len(data) > 12:
        raise ValueError("a phone record holds at most 12 characters: %r" % data)
    return bytes([len(data)]) + data.ljust(12, b"\0")


def phone_file(numbers):
    return b"".join(phone_record(number) for number in numbers)


def drain_line(owner, receive, after_data=None):
    """Receives the caller's side of a line until it ends, into
    owner.received under owner.condition; sets owner.closed at the end.
    `after_data`, when given, runs under the condition after each piece."""
    while True:
        try:
            data = receive()
        except OSError:
            data = b""
        with owner.condition:
            if not data:
                owner.closed = True
                owner.condition.notify_all()
                return
            owner.received += data
            if after_data is not None:
                after_data()
            owner.condition.notify_all()


def copy_tree(source, destination):
    """Copies the contents of directory `source` into `destination`."""
    shutil.copytree(source, destination, dirs_exist_ok=True)
    return destination


def wait_until(predicate, timeout=DEFAULT_TIMEOUT, interval=POLL_INTERVAL, what="condition"):
    """Polls `predicate` until it returns a true value, which is returned;
    fails with AssertionError when the deadline passes."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError("timed out after %.1fs waiting for %s" % (timeout, what))
        time.sleep(interval)


# How long a hang-up (end of file, EIO, SIGHUP, a dropped carrier) may take
# to end the door, from the moment the caller goes to the door's exit. The
# door promises a second: its longest wait between two looks at the line is
# the countdown's 850 ms step, and its ending (the last message, the line
# thread stopped, the sanitizers' leak check) takes a few hundredths more.
# Over the promise, a margin for a machine loaded by the whole suite: in
# eleven runs of the whole suite side by side (ctest -j15, on 15 cores and
# pinned to 2) the slowest end was 0.878 s (the countdown), the ending
# itself at most 28 ms after the door's wait; the margin is five times that.
HANG_UP_ALLOWANCE = 1.15


class ProcessEnd:
    """The end of a running process, this one's child or not, as the kernel
    reports it (a pidfd): how long it took is known to the moment, not to
    the next look. Made while the process runs, before what should end it."""

    def __init__(self, pid):
        self.pid = pid
        self._fd = os.pidfd_open(pid)

    def seconds_after(self, since, timeout=DEFAULT_TIMEOUT):
        """Seconds from `since` (a time.monotonic()) to the end; fails when
        the process has not ended `timeout` seconds after `since`."""
        try:
            left = max(0.0, since + timeout - time.monotonic())
            ended = bool(select.select([self._fd], [], [], left)[0])
            at = time.monotonic()
        finally:
            self.close()
        if not ended:
            raise AssertionError("process %d had not ended %.0fs after" % (self.pid, timeout))
        return at - since

    def close(self):
        if self._fd is not None:
            os.close(self._fd)
            self._fd = None


def assert_ends_within_allowance(testcase, end, since, what):
    """Fails unless the process of `end` (a ProcessEnd) ended within the
    hang-up allowance after `since`, the moment of `what` (a hang-up, a
    signal). The figure goes to standard error, where ctest's log keeps it."""
    seconds = end.seconds_after(since)
    figure = "%s: the program ended %.3f s after" % (what, seconds)
    sys.stderr.write(figure + "\n")  # one write: the threads of a test do not mix lines
    testcase.assertLess(seconds, HANG_UP_ALLOWANCE, figure)
    return seconds


def _terminfo_exists(name):
    return subprocess.run(["infocmp", name], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def default_term():
    for name in ("tmux-256color", "screen-256color", "xterm-256color"):
        if _terminfo_exists(name):
            return name
    return "screen"


class Tmux:
    """One program on its own tmux server (private socket), in a window of
    exactly `width` x `height` with no status line.

    `command` is a list of arguments (or a shell command string). The
    program gets exactly the environment `base_env` (default: this
    process's) updated with `env`; a value of None removes a variable. TERM
    is the tmux terminal. When the program ends, its exit code is recorded
    and the pane keeps the last picture it drew."""

    def __init__(self, command, cwd=None, env=None, width=80, height=25, term=None,
                 base_env=None):
        self.socket = "tollmark-%d-%s" % (os.getpid(), uuid.uuid4().hex[:12])
        self.dir = make_temp_dir(prefix="tollmark-tmux-")  # removed by kill()
        self.rc_path = os.path.join(self.dir, "exit-code")
        self.term = term or default_term()
        self.width, self.height = width, height
        environment = dict(os.environ if base_env is None else base_env)
        for key in ("TMUX", "TMUX_PANE"):
            environment.pop(key, None)
        environment["TERM"] = self.term
        for key, value in (env or {}).items():
            if value is None:
                environment.pop(key, None)
            else:
                environment[key] = str(value)
        if isinstance(command, str):
            program = "/bin/sh -c " + shlex.quote(command)
        else:
            program = " ".join(shlex.quote(str(part)) for part in command)
        assignments = " ".join(shlex.quote("%s=%s" % item) for item in sorted(environment.items()))
        script = os.path.join(self.dir, "run.sh")
        with open(script, "w") as f:
            f.write("cd %s || exit 1\n" % shlex.quote(cwd or os.getcwd()))
            f.write("env -i %s %s\n" % (assignments, program))
            f.write("echo $? > %s.tmp && mv %s.tmp %s\n" % ((shlex.quote(self.rc_path),) * 3))
            # Keep the pane (and the picture the program left) until kill().
            f.write("exec sleep 2147483647\n")
        config = os.path.join(self.dir, "tmux.conf")
        with open(config, "w") as f:
            f.write("set -g status off\n")
            f.write("set -g default-terminal %s\n" % self.term)
            f.write("set -g default-size %dx%d\n" % (width, height))
            f.write("set -g escape-time 0\n")
            f.write("set -g history-limit 0\n")
        self._tmux("-f", config, "new-session", "-d", "-s", "main", "-x", str(width),
                   "-y", str(height), "/bin/sh " + shlex.quote(script))
        self.killed = False

    # --- plumbing ---
    def _tmux(self, *args, check=True):
        result = subprocess.run(["tmux", "-L", self.socket] + list(args),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if check and result.returncode != 0:
            raise RuntimeError("tmux %s failed: %s" % (" ".join(args), result.stderr.strip()))
        return result.stdout

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()
        return False

    def kill(self):
        if self.killed:
            return
        self.killed = True
        self._tmux("kill-server", check=False)
        shutil.rmtree(self.dir, True)

    # --- typing ---
    def send_text(self, text):
        """Types `text` literally."""
        self._tmux("send-keys", "-t", "main", "-l", text)

    def send_keys(self, *keys):
        """Types named keys: "Enter", "Escape", "BSpace", "F6", "Home",
        "Up", "PageDown", "M-d" (Alt-D), "C-c"..."""
        self._tmux("send-keys", "-t", "main", *keys)

    def send_bytes(self, data):
        """Sends `data` (bytes) to the program exactly, in one write, as a
        terminal of any kind would send its keys."""
        self._tmux("send-keys", "-t", "main", "-H", *("%02x" % b for b in data))

    def resize(self, width, height):
        self._tmux("resize-window", "-t", "main", "-x", str(width), "-y", str(height))
        self.width, self.height = width, height

    # --- reading the screen ---
    def capture(self, colours=False):
        """The screen as text, one line per row (trailing blanks removed);
        with `colours`, as tmux renders it with SGR escape sequences."""
        args = ["capture-pane", "-p", "-t", "main"]
        if colours:
            args.append("-e")
        return self._tmux(*args)

    def lines(self):
        """The rows of the screen, each padded to the full width."""
        rows = self.capture().split("\n")[: self.height]
        rows += [""] * (self.height - len(rows))
        return [row.ljust(self.width) for row in rows]

    def text_at(self, column, row, length):
        """The text at a position counted from 1, as on the PC screen."""
        return self.lines()[row - 1][column - 1: column - 1 + length]

    def cells(self, row):
        """The cells of a row (counted from 1) as a list of (character,
        Style); cells()[column - 1] is the cell of a column."""
        return parse_sgr_screen(self.capture(colours=True))[row - 1]

    def cursor(self):
        """Cursor position counted from 1: (column, row)."""
        x, y = self._tmux("display-message", "-p", "-t", "main",
                          "#{cursor_x},#{cursor_y}").strip().split(",")
        return int(x) + 1, int(y) + 1

    def cursor_visible(self):
        return self._tmux("display-message", "-p", "-t", "main",
                          "#{cursor_flag}").strip() == "1"

    def alternate_screen(self):
        return self._tmux("display-message", "-p", "-t", "main",
                          "#{alternate_on}").strip() == "1"

    def wait_for(self, expected, timeout=DEFAULT_TIMEOUT):
        """Waits until the screen shows `expected` (text, or a predicate
        taking the screen text); returns the screen text."""
        if callable(expected):
            def check():
                screen = self.capture()
                return screen if expected(screen) else None
            what = "a screen condition"
        else:
            def check():
                screen = self.capture()
                return screen if expected in screen else None
            what = repr(expected)
        try:
            return wait_until(check, timeout, what=what)
        except AssertionError as error:
            raise AssertionError("%s\n--- screen ---\n%s" % (error, self.capture())) from None

    # --- the program ---
    def exit_code(self):
        """The program's exit code, or None while it runs."""
        try:
            with open(self.rc_path) as f:
                return int(f.read().strip())
        except (FileNotFoundError, ValueError):
            return None

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        code = wait_until(lambda: (self.exit_code(),) if self.exit_code() is not None else None,
                          timeout, what="the program to end")
        return code[0]

    def program_pid(self, timeout=DEFAULT_TIMEOUT):
        """Process id of the program (the child of the pane's shell)."""
        shell = int(self._tmux("display-message", "-p", "-t", "main", "#{pane_pid}").strip())

        def child():
            try:
                with open("/proc/%d/task/%d/children" % (shell, shell)) as f:
                    pids = f.read().split()
            except FileNotFoundError:
                return None
            return int(pids[0]) if pids else None
        return wait_until(child, timeout, what="the program to start")


_SGR = re.compile(r"\x1b\[([0-9;:]*)m")


class Style(tuple):
    """Colours and attributes of a cell: fg and bg as colour numbers (0-7
    normal, 8-15 bright, higher from the 256-colour palette; None for the
    terminal's default), and the bold, blink and reverse flags."""
    __slots__ = ()
    _fields = ("fg", "bg", "bold", "blink", "reverse")

    def __new__(cls, fg=None, bg=None, bold=False, blink=False, reverse=False):
        return tuple.__new__(cls, (fg, bg, bold, blink, reverse))

    fg = property(lambda self: self[0])
    bg = property(lambda self: self[1])
    bold = property(lambda self: self[2])
    blink = property(lambda self: self[3])
    reverse = property(lambda self: self[4])

    def __repr__(self):
        return "Style(fg=%r, bg=%r, bold=%r, blink=%r, reverse=%r)" % tuple(self)


def _apply_sgr(style, parameters):
    fg, bg, bold, blink, reverse = style
    i = 0
    while i < len(parameters):
        p = parameters[i]
        if p == 0:
            fg, bg, bold, blink, reverse = None, None, False, False, False
        elif p == 1:
            bold = True
        elif p == 22:
            bold = False
        elif p == 5:
            blink = True
        elif p == 25:
            blink = False
        elif p == 7:
            reverse = True
        elif p == 27:
            reverse = False
        elif 30 <= p <= 37:
            fg = p - 30
        elif p == 39:
            fg = None
        elif 40 <= p <= 47:
            bg = p - 40
        elif p == 49:
            bg = None
        elif 90 <= p <= 97:
            fg = p - 90 + 8
        elif 100 <= p <= 107:
            bg = p - 100 + 8
        elif p in (38, 48) and i + 2 < len(parameters) and parameters[i + 1] == 5:
            if p == 38:
                fg = parameters[i + 2]
            else:
                bg = parameters[i + 2]
            i += 2
        elif p in (38, 48) and i + 4 < len(parameters) and parameters[i + 1] == 2:
            colour = ("rgb",) + tuple(parameters[i + 2:i + 5])
            if p == 38:
                fg = colour
            else:
                bg = colour
            i += 4
        i += 1
    return Style(fg, bg, bold, blink, reverse)


def parse_sgr_screen(text):
    """Splits `capture-pane -e` output into rows of (character, Style)
    cells. tmux carries the style from one line to the next."""
    rows = []
    style = Style()
    for line in text.split("\n"):
        cells, style = parse_sgr_line(line, style)
        rows.append(cells)
    return rows


def parse_sgr_line(line, style=None):
    """Splits one line of `capture-pane -e` output into (character, Style)
    cells, starting from `style`; returns the cells and the style at the
    end of the line."""
    cells = []
    style = style or Style()
    position = 0
    while position < len(line):
        match = _SGR.match(line, position)
        if match:
            text = match.group(1)
            parameters = [int(p) if p else 0 for p in re.split("[;:]", text)] if text else [0]
            style = _apply_sgr(style, parameters)
            position = match.end()
            continue
        if line[position] == "\x1b":
            # Another escape sequence (not SGR): skip it.
            end = re.match(r"\x1b[\[\]()][0-9;?]*[ -/]*[@-~]?", line[position:])
            position += end.end() if end else 1
            continue
        cells.append((line[position], style))
        position += 1
    return cells, style


def door_in_tmux_with_caller(testcase, board, line="fd:3", args=(), env=None, stdio=False):
    """The door on an 80 x 25 tmux terminal (the sysop's console) with the
    caller's connection as its descriptor 3, as a BBS hands over a caller's
    socket (with `stdio`, as its standard input and output): the door is
    started through fd3_launcher.py, which connects to a Unix socket this
    side listens on. COM1 is `line`; `args` come after the configuration.
    Returns the Tmux and this side's end of the connection (the caller's)."""
    sockets = make_temp_dir(testcase, prefix="tollmark-caller-")
    path = os.path.join(sockets, "caller.socket")
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        listener.bind(path)
        listener.listen(1)
        listener.settimeout(30)
        launcher = [sys.executable, os.path.join(HERE, "fd3_launcher.py")]
        if stdio:
            launcher.append("--stdio")
        tmux = Tmux(launcher + [path, build_path("tmark"), "TMARK.CFG", *args], cwd=board,
                    env=dict(env or {}, TMARK_COM1=line))
        testcase.addCleanup(tmux.kill)
        connection, _ = listener.accept()
    finally:
        listener.close()
    return tmux, connection


def private_system_log(testcase):
    """A system log for one door alone: a socket of the test's standing at
    /dev/log in a mount namespace of the door's own. Gives the socket
    (a datagram per message) and the prefix that starts a command there."""
    dev = make_temp_dir(testcase, prefix="tollmark-dev-")
    log = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    testcase.addCleanup(log.close)
    log.bind(os.path.join(dev, "log"))
    log.settimeout(10)
    prefix = ["unshare", "--mount", "--propagation", "private", "--", "/bin/sh", "-c",
              'touch "$1/null" && mount --bind /dev/null "$1/null" && '
              'mount --rbind "$1" /dev && shift && exec "$@"', "sh", dev]
    return log, prefix
