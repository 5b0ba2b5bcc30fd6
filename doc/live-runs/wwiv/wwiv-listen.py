#!/usr/bin/env python3
"""Accept telnet callers on 127.0.0.1:12323, N calls, and hand each socket to WWIV's bbs as wwivd's telnet_cmd does."""
import socket, subprocess, sys
calls = int(sys.argv[1]) if len(sys.argv) > 1 else 1
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", 12323)); s.listen(1)
for _ in range(calls):
    c, _ = s.accept()
    fd = c.fileno(); c.set_inheritable(True)
    subprocess.run(["./bbs", "-XT", "-H%d" % fd, "-N1"], pass_fds=[fd], cwd="/tmp/wwivbbs", timeout=900)
    c.close()
