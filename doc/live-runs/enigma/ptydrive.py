#!/usr/bin/env python3
"""Drive an interactive program on a pty: a list of (expect-substring, send) steps."""
import os, pty, sys, time, select, json
def run(argv, steps, timeout=30, cwd=None, env=None, log=None):
    pid, fd = pty.fork()
    if pid == 0:
        if cwd: os.chdir(cwd)
        os.execvpe(argv[0], argv, env or os.environ)
    buf = b''
    out = open(log, 'wb') if log else None
    def read_until(pat, t):
        nonlocal buf
        end = time.time() + t
        while pat.encode() not in buf:
            r, _, _ = select.select([fd], [], [], max(0, end - time.time()))
            if not r: raise TimeoutError(pat)
            try: d = os.read(fd, 4096)
            except OSError: raise EOFError(pat)
            if not d: raise EOFError(pat)
            buf += d
            if out: out.write(d); out.flush()
        i = buf.index(pat.encode()) + len(pat)
        buf = buf[i:]
    for pat, send in steps:
        read_until(pat, timeout)
        os.write(fd, send.encode())
    try:
        while True:
            r, _, _ = select.select([fd], [], [], timeout)
            if not r: break
            d = os.read(fd, 4096)
            if not d: break
            if out: out.write(d)
    except OSError: pass
    _, st = os.waitpid(pid, 0)
    return st
if __name__ == '__main__':
    plan = json.load(open(sys.argv[1]))
    st = run(plan['argv'], plan['steps'], plan.get('timeout', 30), plan.get('cwd'), log=plan.get('log'))
    print('status', st)
