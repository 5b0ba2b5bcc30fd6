#include "door/runtime/dos_shell.h"

namespace door {

// The drop to the command interpreter is not built yet: Alt-D does nothing for now.
void DoorShell() {}

}  // namespace door
