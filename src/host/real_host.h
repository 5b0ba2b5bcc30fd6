#pragma once
// The host on the real machine: the system clock, the sysop's terminal
// through ncursesw (or headless), signals, the line backends, the shell.

#include <memory>
#include <string>

#include "host/host.h"

namespace host {

struct RealHostOptions {
  // The editor needs a terminal; the door runs headless without one.
  bool requireTerminal = false;
  // No terminal is taken for the sysop's console, even where there is one.
  bool headless = false;
  // Where the lines for the sysop go (ConsoleNotice, SysopLine): a file,
  // kSystemLogTarget, or empty for the usual place (the screen, standard
  // error, the system log when standard error is the caller's line).
  std::string diagnostics;
  // The caller's line a DOOR32.SYS names for COM1 ("telnet:N", "stdio" or
  // "fd:N", LineOfHandle), taken when TMARK_COM1 is unset. Known before the
  // host is made, so that a terminal that is the caller's line is never
  // the sysop's console.
  std::string door32Line;
};

// Fails, saying why, when a terminal is required and none can be used.
// SIGTERM, SIGINT and SIGQUIT make waits and sleeps end the program
// (ProgramExit 0); SIGHUP is carrier loss, likewise; SIGPIPE is ignored.
Result<std::unique_ptr<Host>, std::string> CreateRealHost(const RealHostOptions& options);

// Why the diagnostics place could not be opened (the host then tells its
// lines as without one); empty when it was, or none was asked for.
std::string DiagnosticsProblem(Host& host);

// Restores the terminal (the screen stays as it stands, cursor at the
// console's cursor). Called once by each main before it returns; the host's
// destructor does the same if it was not called.
void ShutdownRealHost(Host& host);

}  // namespace host
