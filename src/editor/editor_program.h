#pragma once
// tmarkcfg from start to end: the banner and the work window, the silent
// creation of "PHONE.DAT", the wizard when "TMARK.CFG" is missing, the main
// menu, and "GoodBye".

#include "host/host.h"

namespace editor {

// Runs in the current directory; returns the exit code. Fatal file errors
// end the program through host::ProgramExit.
int RunEditor(host::Host& host);

// RunEditor, whatever ends it, giving the exit code: an end with a code
// gives that code (a fatal file error shows its notice); any other failure
// is a run-time error, shown with its reason, and gives 1. Then, however the
// editor ended (GoodBye, Ctrl-C, Ctrl-\, SIGTERM, an error), the cursor goes
// to column 1 below the last row that shows anything, so the shell's prompt
// comes after the picture instead of over it.
int RunEditorToItsEnd(host::Host& host);

}  // namespace editor
