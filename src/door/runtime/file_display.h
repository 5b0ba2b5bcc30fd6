#pragma once
// Text file display: a display file shown to both screens as it is.

#include <memory>
#include <string>

#include "host/file_system.h"

namespace door {

struct DoorContext;

// A display file opened for reading; null when it does not open, for a
// missing display file is skipped without a message.
std::unique_ptr<host::File> OpenDisplayFile(DoorContext& door, const std::string& fileName);
// Each line of the open file through DoorWriteLn; a file that fails after
// opening is a fatal file error.
void DoorShowFile(DoorContext& door, host::File& file);

}  // namespace door
