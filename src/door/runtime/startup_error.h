#pragma once
// The start-up errors of the runtime.

#include <string>

namespace door {

struct DoorContext;

// Two bells, then character 254 and the text (which begins with a blank),
// on the local console only; exit code 0.
[[noreturn]] void StartupError(DoorContext& door, const std::string& textAfter254);

}  // namespace door
