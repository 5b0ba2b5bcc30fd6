#pragma once
// Hanging up on the caller: DTR dropped, and the modem's hang-up command
// when the modem ignores DTR.

#include <string>

namespace door {

struct DoorContext;

inline constexpr char kHangUpCommand[] = "~~~+++~~~ATH0^M";

// Drops the call of a remote session; nothing for a local one.
void DoorHangUp(DoorContext& door);
// Sends a modem command: "~" pauses half a second, "^X" is control-X, and
// 50 ms pass after each character.
void ModemCommand(DoorContext& door, const std::string& command);

}  // namespace door
