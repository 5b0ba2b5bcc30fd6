#pragma once
// A line for the sysop alone.

#include <string>

namespace door {

struct DoorContext;

// The line on the local screen with its line end, and as a console notice
// for a sysop without a screen.
void LocalNotice(DoorContext& door, const std::string& line);

}  // namespace door
