#pragma once
// The sysop's chat with the caller (F10).

#include <cstdint>
#include <string>

namespace door {

struct DoorContext;

void DoorChat(DoorContext& door);

}  // namespace door
