#include "door/runtime/dos_shell.h"

#include <string>

#include "door/runtime/door_context.h"
#include "door/runtime/door_output.h"
#include "door/runtime/screen_copy.h"
#include "door/runtime/serial_port.h"
#include "host/host.h"
#include "host/program_exit.h"

namespace door {

namespace {
// The door can no longer make its own directory current after the shell:
// the path no longer exists, a fatal file error.
constexpr int kDirectoryLostExitCode = 3;
}  // namespace

void DoorShell(DoorContext& door) {
  host::Host& h = door.host;
  host::TextScreen& screen = h.Screen();
  const CallerScreen saved = SaveCallerScreen(door, door.screens.ShellScreen);

  DoorSetColor(door, 14, 0);
  DoorWriteLn(door, "");
  DoorWriteLn(door, "Your sysop has dropped to DOS.....");

  const host::Result<std::string> directory = h.Files().CurrentDirectory();

  screen.SetAttribute(7);
  screen.ClearWindow();
  screen.Write("Type EXIT to return to the door.....\r\n");

  // The caller's notice goes out before the interpreter takes the terminal;
  // a missing interpreter is not reported: the door simply goes on.
  PortFlush(door);
  h.RunCommandInterpreter();

  if (!directory || h.Files().ChangeDirectory(*directory) != host::kDosOk)
    host::FatalFileError(kDirectoryLostExitCode);

  RestoreScreenRect(door, 1, 1, 80, 25, door.screens.ShellScreen);
  screen.MoveCursor(saved.column, saved.row);
  RepaintCallerScreen(door, saved, door.screens.ShellScreen);
}

}  // namespace door
