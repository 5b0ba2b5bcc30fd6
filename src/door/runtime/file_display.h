#pragma once
// Text file display: a display file shown to both screens as it is.

#include <string>

namespace door {

struct DoorContext;

// Each line of the file through DoorWriteLn; a file that does not open is
// skipped without a message, one that fails after opening is a fatal file
// error.
void DoorShowFile(DoorContext& door, const std::string& fileName);

}  // namespace door
