#pragma once
// The sysop's drop to the command interpreter (Alt-D).

namespace door {

struct DoorContext;

void DoorShell(DoorContext& door);

}  // namespace door
