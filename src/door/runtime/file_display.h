#pragma once
// Text file display, ANSI detection, the modem hang-up.

#include <cstdint>
#include <string>

namespace door {

void DoorShowFile(const std::string& fileName);
bool DoorDetectAnsi();
void DoorHangUp();
void ModemCommand(const std::string& command);
int16_t WaitChar(int16_t seconds);

inline constexpr char kHangUpCommand[] = "~~~+++~~~ATH0^M";

}  // namespace door
