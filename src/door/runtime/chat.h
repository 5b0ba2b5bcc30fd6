#pragma once
// The sysop's chat with the caller (F10).

#include <cstdint>
#include <string>

namespace door {

void DoorChat();

}  // namespace door
