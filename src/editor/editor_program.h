#pragma once
// tmarkcfg from start to end: the banner and the work window, the silent
// creation of "PHONE.DAT", the wizard when "TMARK.CFG" is missing, the main
// menu, and "GoodBye".

#include "host/host.h"

namespace editor {

// Runs in the current directory; returns the exit code. Fatal file errors
// end the program through host::ProgramExit.
int RunEditor(host::Host& host);

}  // namespace editor
