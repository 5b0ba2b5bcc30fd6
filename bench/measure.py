#!/usr/bin/env python3
"""The secondary whole-process figures of bench/README.md, driven through
tmux and a pseudo-terminal (python3 standard library). The figures of the
paths a caller meets are bench_caller_paths's, which starts its programs
directly.

    measure.py BUILD WORKDIR FIGURE...

FIGURE is one of: waiting (CPU of the door and the editor waiting at their
menus in tmux), memory (peak resident memory of a whole local validation
and of the editor's list), paging (the editor's list on a real terminal).
Nothing is asserted.
"""

import fcntl
import os
import select
import shutil
import statistics
import struct
import subprocess
import sys
import termios
import threading
import time


def median_ms(samples):
    return statistics.median(samples) * 1000.0


# --- a pseudo-terminal as the sysop's terminal ------------------------------

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "tests", "fixtures")
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))


def make_board(work, name, phone_records=None):
    """A board directory with the validation fixture's files; with
    `phone_records`, PHONE.DAT holds that many distinct numbers."""
    board = os.path.join(work, name)
    shutil.rmtree(board, ignore_errors=True)
    os.makedirs(board)
    for file in ("TMARK.CFG", "PHONE.DAT", "SFDOORS.DAT"):
        shutil.copy(os.path.join(FIXTURES, "validation", file), board)
    if phone_records:
        with open(os.path.join(board, "PHONE.DAT"), "wb") as f:
            for i in range(phone_records):
                number = b"555-%03d-%04d" % (i // 10000, i % 10000)
                f.write(bytes([12]) + number)
    return board


class Terminal:
    """A program on an 80 x 25 pseudo-terminal that is its controlling
    terminal; everything it draws is read back as bytes."""

    def __init__(self, command, cwd):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

        def own_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        env = dict(os.environ, TERM="xterm")
        self.started = time.perf_counter()
        self.process = subprocess.Popen(command, cwd=cwd, stdin=slave, stdout=slave, stderr=slave,
                                        preexec_fn=own_terminal, env=env)
        os.close(slave)
        self.output = b""

    def read_until(self, predicate, timeout=10.0):
        """Reads until predicate(output) holds; the seconds since the start."""
        deadline = time.perf_counter() + timeout
        while not predicate(self.output):
            ready, _, _ = select.select([self.master], [], [], max(0, deadline - time.perf_counter()))
            if not ready:
                raise RuntimeError("timed out; last output: %r" % self.output[-200:])
            try:
                self.output += os.read(self.master, 1 << 16)
            except OSError:  # the program ended and the terminal is gone
                break
        return time.perf_counter() - self.started

    def read_quiet(self, quiet=0.005, timeout=10.0, settle=False):
        """Reads until nothing comes for `quiet` seconds after some output
        (or at all, when settling); the time the last byte came."""
        last = None
        deadline = time.perf_counter() + timeout
        while time.perf_counter() < deadline:
            ready, _, _ = select.select([self.master], [], [], quiet)
            if not ready:
                if last is not None or settle:
                    return last
                continue
            self.output += os.read(self.master, 1 << 16)
            last = time.perf_counter()
        raise RuntimeError("no quiet")

    def send(self, data):
        os.write(self.master, data)

    def wait_exit(self):
        code = self.process.wait()
        elapsed = time.perf_counter() - self.started
        os.close(self.master)
        return code, elapsed

    def stop(self):
        self.process.terminate()
        self.process.wait()
        os.close(self.master)


# --- tmux: waiting and memory ------------------------------------------------

def cpu_seconds(pid):
    """utime + stime of the process, all its threads, from /proc/PID/stat."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def cpu_nanoseconds(pid):
    """The same to the nanosecond, from the scheduler's statistics."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
            total += int(f.read().split()[0])
    return total


def measure_idle(name, tmux, seconds):
    pid = tmux.program_pid()
    ticks0, ns0 = cpu_seconds(pid), cpu_nanoseconds(pid)
    time.sleep(seconds)
    ticks1, ns1 = cpu_seconds(pid), cpu_nanoseconds(pid)
    used = (ticks1 - ticks0) / seconds * 100
    precise = (ns1 - ns0) / 1e9 / seconds * 100
    print(f"waiting: {name} at its menu for {seconds} s: utime+stime {ticks1 - ticks0:.2f} s "
          f"= {used:.4f}% of one core (schedstat: {(ns1 - ns0) / 1e6:.3f} ms = {precise:.5f}%)")


def sign_on(tmux):
    tmux.wait_for("Please enter your name:")
    tmux.send_text("Jane Local")
    tmux.send_keys("Enter")
    tmux.wait_for("Begin Validation?")


def figure_waiting(build, work, seconds=30):
    from tollmark_e2e import Tmux
    board = make_board(work, "waiting")
    door = Tmux([os.path.join(build, "tmark"), "TMARK.CFG", "/L"], cwd=board)
    editor = Tmux([os.path.join(build, "tmarkcfg")], cwd=board)
    try:
        sign_on(door)
        editor.wait_for("[ ] Select - A V D E Q Or Esc ?")
        # Both wait side by side over the same 30 seconds.
        threads = [threading.Thread(target=measure_idle, args=("the door (tmark)", door, seconds)),
                   threading.Thread(target=measure_idle, args=("the editor (tmarkcfg)", editor, seconds))]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    finally:
        door.kill()
        editor.kill()


def peak_kb(report):
    with open(report) as f:
        for line in f:
            if "Maximum resident set size" in line:
                return int(line.split(":")[1])
    raise RuntimeError("no peak in " + report)


def figure_memory(build, work):
    from tollmark_e2e import Tmux
    time_v = ["/usr/bin/time", "-v", "-o"]
    board = make_board(work, "memory-door")
    report = os.path.join(work, "door.time")
    door = Tmux(time_v + [report, os.path.join(build, "tmark"), "TMARK.CFG", "/L"], cwd=board)
    try:
        sign_on(door)
        door.send_text("b")
        door.wait_for("Press <ENTER> To Continue")
        door.send_keys("Enter")
        door.wait_exit()
    finally:
        door.kill()
    door_kb = peak_kb(report)

    board = make_board(work, "memory-editor", phone_records=32767)
    report = os.path.join(work, "editor.time")
    editor = Tmux(time_v + [report, os.path.join(build, "tmarkcfg")], cwd=board)
    try:
        editor.wait_for("[ ] Select - A V D E Q Or Esc ?")
        editor.send_text("V")
        editor.wait_for("Entries: 32767")
        # A key after every ten records: 3,276 of them bring the last page.
        keys = 32767 // 10
        while keys:
            batch = min(keys, 200)
            editor.send_keys(*["Enter"] * batch)
            keys -= batch
        editor.wait_for("32767) 555-003-2766")
        editor.send_keys("Enter")
        editor.wait_for("[ ] Select - A V D E Q Or Esc ?")
        editor.send_text("Q")
        editor.wait_exit()
    finally:
        editor.kill()
    editor_kb = peak_kb(report)

    subprocess.run(time_v + [os.path.join(work, "peer.time"), os.path.join(build, "bench_empty_program")],
                   check=True)
    peer_kb = peak_kb(os.path.join(work, "peer.time"))
    print(f"memory: a whole validation (tmark, local log-on to exit): peak RSS {door_kb} KB "
          f"= {door_kb / 1024:.2f} MB")
    print(f"memory: tmarkcfg listing 32,767 records to the end: peak RSS {editor_kb} KB "
          f"= {editor_kb / 1024:.2f} MB")
    print(f"memory: peer (links what tmark links, exits): peak RSS {peer_kb} KB")


# --- the editor's list on a real terminal -------------------------------------

def figure_paging(build, work, pages=300):
    board = make_board(work, "paging", phone_records=32767)
    terminal = Terminal([os.path.join(build, "tmarkcfg")], board)
    try:
        terminal.read_until(lambda out: b"Select - " in out)
        terminal.read_quiet(settle=True)
        terminal.send(b"V")
        terminal.read_quiet()
        latencies = []
        for _ in range(pages):
            sent = time.perf_counter()
            terminal.send(b"\r")
            latencies.append(terminal.read_quiet() - sent)
    finally:
        terminal.stop()
    latencies.sort()
    print(f"paging: tmarkcfg list of 32,767 records on a pseudo-terminal, key to page drawn: "
          f"median {median_ms(latencies):.3f} ms, slowest {latencies[-1] * 1000:.3f} ms "
          f"over {pages} pages")


FIGURES = {"waiting": figure_waiting, "memory": figure_memory, "paging": figure_paging}



def main():
    build, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(work, exist_ok=True)
    for name in sys.argv[3:]:
        FIGURES[name](build, work)


if __name__ == "__main__":
    main()
