#!/usr/bin/env python3
"""Whole-process measurements for bench/README.md (python3 standard library).

    measure.py BUILD WORKDIR FIGURE...

FIGURE is one of: output (caller output against cat), startup (tmark's
start-up against a program that only links the same libraries), waiting
(CPU of the door and the editor waiting at their menus), memory (peak
resident memory), paging (the editor's list on a real terminal). Each prints
its figures, the peer's figures and the ratio. Nothing is asserted.
"""

import os
import socket
import statistics
import subprocess
import sys
import threading
import time


def median_ms(samples):
    return statistics.median(samples) * 1000.0


# --- caller output -----------------------------------------------------------

def run_into_socket(command, env=None):
    """Runs `command` with its standard output on one end of a TCP
    connection over the loopback; returns the seconds from the start until
    the process has ended and the reader has seen the end of the stream,
    and the number of bytes read."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    reader = socket.create_connection(listener.getsockname())
    line, _ = listener.accept()
    listener.close()
    got = [0]

    def drain():
        buffer = bytearray(1 << 20)
        while True:
            count = reader.recv_into(buffer)
            if not count:
                return
            got[0] += count

    thread = threading.Thread(target=drain)
    thread.start()
    start = time.perf_counter()
    # A session of its own: no controlling terminal, so the door is headless
    # as under a BBS.
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=line.fileno(),
                               env=env, start_new_session=True)
    line.close()
    process.wait()
    thread.join()
    elapsed = time.perf_counter() - start
    reader.close()
    return elapsed, got[0]


def figure_output(build, work, runs=30):
    text = os.path.join(work, "text1m.txt")
    subprocess.run([os.path.join(build, "bench_make_stream"), "text", str(1 << 20), text], check=True)
    env = dict(os.environ, TMARK_COM1="fd:1")
    door_cmd = [os.path.join(build, "bench_door_write"), text]
    cat_cmd = ["cat", text]
    door, cat = [], []
    for _ in range(runs):  # interleaved, so both see the same machine
        elapsed, got = run_into_socket(door_cmd, env)
        assert got == 1 << 20, got
        door.append(elapsed)
        elapsed, got = run_into_socket(cat_cmd)
        assert got == 1 << 20, got
        cat.append(elapsed)
    d, c = median_ms(door), median_ms(cat)
    print(f"output: DoorWrite 1 MB to a TCP socket line: {d:.2f} ms (median of {runs})")
    print(f"output: cat of the same file into the same kind of socket: {c:.2f} ms")
    print(f"output: ratio {d / c:.2f}x cat")


FIGURES = {"output": figure_output}


def main():
    build, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    for name in sys.argv[3:]:
        FIGURES[name](build, work)


if __name__ == "__main__":
    main()
