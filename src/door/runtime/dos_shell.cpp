#include "door/runtime/dos_shell.h"

#include <string>

#include "door/runtime/door_output.h"
#include "door/runtime/screen_copy.h"
#include "door/runtime/serial_port.h"
#include "host/files.h"
#include "host/host.h"
#include "host/program_exit.h"

namespace door {

namespace {
// The door can no longer make its own directory current after the shell:
// the path no longer exists, a fatal file error.
constexpr int kDirectoryLostExitCode = 3;
}  // namespace

void DoorShell() {
  host::Host& h = host::ActiveHost();
  host::TextScreen& screen = h.Screen();
  const CallerScreen saved = SaveCallerScreen(ShellScreenBuffer);

  DoorSetColor(14, 0);
  DoorWriteLn("");
  DoorWriteLn("Your sysop has dropped to DOS.....");

  std::string directory;
  const bool haveDirectory = host::CurrentDirectory(&directory) == host::kDosOk;

  screen.SetAttribute(7);
  screen.ClearWindow();
  screen.Write("Type EXIT to return to the door.....\r\n");

  // The caller's notice goes out before the interpreter takes the terminal;
  // a missing interpreter is not reported: the door simply goes on.
  PortFlush();
  h.RunCommandInterpreter();

  if (!haveDirectory || host::ChangeDirectory(directory) != host::kDosOk)
    host::FatalFileError(kDirectoryLostExitCode);

  RestoreScreenRect(1, 1, 80, 25, ShellScreenBuffer);
  screen.MoveCursor(saved.column, saved.row);
  RepaintCallerScreen(saved, ShellScreenBuffer);
}

}  // namespace door
