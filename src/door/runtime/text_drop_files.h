#pragma once
// The seven line-oriented drop files. Each reader fills the caller's fields
// of the session from its BBS's file in DropPath, or ends the program after
// a message.

#include <cstdint>
#include <string>
#include <vector>

namespace door {

struct DoorContext;

void ReadDoorSys(DoorContext& door);
void ReadDorinfo(DoorContext& door);
// The names a BBS gives the DORINFO file of a node (--node), in the order
// they are looked for, before DORINFO1.DEF: nodes 2-9 by their digit;
// from node 10 Synchronet's hexadecimal name (DORINFOA.DEF for node 10,
// DORINFO10.DEF for node 16; src/sbbs3/xtrn_sec.cpp:491-493), then
// ENiGMA's (DORINFO0.DEF for node 10, DORINFOa.DEF ... DORINFOz.DEF for
// nodes 11-36; core/dropfile.js:83-94), then the decimal one
// (DORINFO10.DEF, which no BBS read here writes; kept for setups that
// name the file so). Names are matched without regard to case, so where one
// directory holds the files of several nodes the first name found wins.
// None for node 1 and below.
std::vector<std::string> DorinfoNamesOfNode(int16_t node);
void ReadCallinfo(DoorContext& door);
void ReadSfdoors(DoorContext& door);
void ReadChainTxt(DoorContext& door);
void ReadTribbs(DoorContext& door);
void ReadDoor32Sys(DoorContext& door);

}  // namespace door
