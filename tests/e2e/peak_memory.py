"""Runs a program with the descriptors this one has and writes its peak
resident memory in kB to the file named first; exits as the program did.

    peak_memory.py OUTPUT PROGRAM [ARGUMENT]...
"""

import os
import subprocess
import sys


def main():
    output, command = sys.argv[1], sys.argv[2:]
    program = subprocess.Popen(command, close_fds=False)
    _, status, usage = os.wait4(program.pid, 0)
    with open(output, "w") as f:
        f.write(str(usage.ru_maxrss))
    code = os.waitstatus_to_exitcode(status)
    sys.exit(code if code >= 0 else 128 - code)


if __name__ == "__main__":
    main()
