#pragma once
// PCBoard's drop file: PCBOARD.SYS and the caller's record of USERS, both
// in DropPath. Fills the caller's fields of the session, or ends the
// program after a message.

namespace door {

struct DoorContext;

void ReadPcboard(DoorContext& door);

}  // namespace door
