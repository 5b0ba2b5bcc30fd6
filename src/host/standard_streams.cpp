#include "host/standard_streams.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace host {

namespace {

bool SameConnection(const struct stat& in, const struct stat& out) {
  if (S_ISSOCK(in.st_mode) && S_ISSOCK(out.st_mode))
    return in.st_dev == out.st_dev && in.st_ino == out.st_ino;
  if (S_ISCHR(in.st_mode) && S_ISCHR(out.st_mode))
    return in.st_rdev == out.st_rdev && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  return false;
}

// The controlling terminal, with the door in a process group of its own
// inside the terminal's session: what an interactive shell does with a
// command the sysop types.
bool IsTheSysopsTerminal() {
  const pid_t session = getsid(0);
  return tcgetsid(STDIN_FILENO) == session && getpgrp() != session;
}

}  // namespace

bool StandardStreamsAreACallersLine() {
  struct stat in {}, out {};
  if (fstat(STDIN_FILENO, &in) != 0 || fstat(STDOUT_FILENO, &out) != 0) return false;
  if (!SameConnection(in, out)) return false;
  return S_ISSOCK(in.st_mode) || !IsTheSysopsTerminal();
}

}  // namespace host
