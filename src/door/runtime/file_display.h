#pragma once
// Text file display, ANSI detection, the modem hang-up.

#include <cstdint>
#include <string>

namespace door {

struct DoorContext;

void DoorShowFile(DoorContext& door, const std::string& fileName);
bool DoorDetectAnsi(DoorContext& door);
void DoorHangUp(DoorContext& door);
void ModemCommand(DoorContext& door, const std::string& command);
int16_t WaitChar(DoorContext& door, int16_t seconds);

inline constexpr char kHangUpCommand[] = "~~~+++~~~ATH0^M";

}  // namespace door
