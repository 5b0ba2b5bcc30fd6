#pragma once
// The seven line-oriented drop files. Each reader fills the caller's fields
// of the session from its BBS's file in DropPath, or ends the program after
// a message.

namespace door {

struct DoorContext;

void ReadDoorSys(DoorContext& door);
void ReadDorinfo(DoorContext& door);
void ReadCallinfo(DoorContext& door);
void ReadSfdoors(DoorContext& door);
void ReadChainTxt(DoorContext& door);
void ReadTribbs(DoorContext& door);
void ReadDoor32Sys(DoorContext& door);

}  // namespace door
