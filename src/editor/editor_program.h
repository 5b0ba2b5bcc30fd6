#pragma once
// tmarkcfg from start to end: the banner and the work window, the silent
// creation of "PHONE.DAT", the wizard when "TMARK.CFG" is missing, the main
// menu, and "GoodBye".

#include "host/host.h"

namespace editor {

// Runs in the current directory; returns the exit code. Fatal file errors
// end the program through host::ProgramExit.
int RunEditor(host::Host& host);

// However the editor ended (GoodBye, Ctrl-C, Ctrl-\, SIGTERM, a fatal
// error): the cursor to column 1 below the last row that shows anything,
// so the shell's prompt comes after the picture instead of over it.
void PlaceCursorBelowScreen(host::Host& host);

}  // namespace editor
