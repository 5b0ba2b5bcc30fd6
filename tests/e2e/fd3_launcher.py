"""Starts a program with a connection as its descriptor 3, as a BBS hands a
door the caller's socket: connects to the listening Unix socket named first,
then runs the rest of the command line with that connection as fd 3. With
--stdio first, the connection becomes the program's standard input and
output instead, as BBSes start native doors.

    python3 fd3_launcher.py [--stdio] SOCKET PROGRAM [ARGUMENT ...]
"""

import os
import socket
import sys


def main():
    arguments = sys.argv[1:]
    as_stdio = arguments[0] == "--stdio"
    if as_stdio:
        arguments = arguments[1:]
    path, program = arguments[0], arguments[1:]
    connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    connection.connect(path)
    for target in ((0, 1) if as_stdio else (3,)):
        if connection.fileno() != target:
            os.dup2(connection.fileno(), target, inheritable=True)
    if connection.fileno() in ((0, 1) if as_stdio else (3,)):
        os.set_inheritable(connection.detach(), True)
    else:
        connection.close()
    os.execv(program[0], program)


if __name__ == "__main__":
    main()
