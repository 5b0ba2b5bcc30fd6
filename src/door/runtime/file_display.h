#pragma once
// Text file display, ANSI detection, the modem hang-up.

#include <cstdint>
#include <memory>
#include <string>

#include "host/file_system.h"

namespace door {

struct DoorContext;

// A display file opened for reading; null when it does not open, for a
// missing display file is skipped without a message.
std::unique_ptr<host::File> OpenDisplayFile(DoorContext& door, const std::string& fileName);
// Writes the open text file to both screens line by line; a failing read
// is a fatal file error.
void DoorShowFile(DoorContext& door, host::File& file);
bool DoorDetectAnsi(DoorContext& door);
void DoorHangUp(DoorContext& door);
void ModemCommand(DoorContext& door, const std::string& command);
int16_t WaitChar(DoorContext& door, int16_t seconds);

inline constexpr char kHangUpCommand[] = "~~~+++~~~ATH0^M";

}  // namespace door
