#pragma once
// The drop-file readers: each fills the caller's fields of the session from
// its BBS's file in DropPath, or ends the program after a message.

namespace door {

void ReadDoorSys();
void ReadDorinfo();
void ReadCallinfo();
void ReadSfdoors();
void ReadChainTxt();
void ReadTribbs();
void ReadPcboard();

}  // namespace door
