#pragma once
// The sysop's drop to the command interpreter (Alt-D).

namespace door {

void DoorShell();

}  // namespace door
