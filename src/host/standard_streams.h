#pragma once
// Whether the door's standard input and output are a caller's line, for a
// drop file that names no line of its own (DOOR32.SYS comm type 0).

namespace host {

// True when standard input and standard output are one connection that is
// not the sysop's terminal: one socket, or one terminal unless it is the
// controlling terminal on which a job-control shell gave the door a process
// group of its own (the sysop typed the command). A BBS that runs a door on
// a fresh pseudo-terminal (forkpty: WWIV, bbs/exec_unix.cpp:208-221, and
// Synchronet's Standard I/O, src/sbbs3/xtrn.cpp:1693-1795) makes the door's
// process group the one that leads the terminal's session. Anything else (a file, /dev/null, a pipe, two different
// connections, a closed descriptor) is no line.
bool StandardStreamsAreACallersLine();

}  // namespace host
