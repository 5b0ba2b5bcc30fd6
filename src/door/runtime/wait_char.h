#pragma once
// Waiting for one character from the caller, counted in timer ticks.

#include <cstdint>

namespace door {

struct DoorContext;

// Waits that count timer-tick changes sleep this long between looks at the
// tick counter (a tick lasts about 55 ms).
inline constexpr uint32_t kTickWatchMilliseconds = 15;

// The next character from the line within `seconds` (18 tick changes a
// second), or -1; a lost carrier ends the program.
int16_t WaitChar(DoorContext& door, int16_t seconds);

}  // namespace door
