"""Starts a program with a connection as its descriptor 3, as a BBS hands a
door the caller's socket: connects to the listening Unix socket named first,
then runs the rest of the command line with that connection as fd 3.

    python3 fd3_launcher.py SOCKET PROGRAM [ARGUMENT ...]
"""

import os
import socket
import sys


def main():
    path, program = sys.argv[1], sys.argv[2:]
    connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    connection.connect(path)
    if connection.fileno() == 3:
        os.set_inheritable(connection.detach(), True)
    else:
        os.dup2(connection.fileno(), 3, inheritable=True)
        connection.close()
    os.execv(program[0], program)


if __name__ == "__main__":
    main()
