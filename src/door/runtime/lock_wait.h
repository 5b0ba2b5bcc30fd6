#pragma once
// The door's wait for a file lock that another program holds (PHONE.DAT,
// TMARK.LOG): short sleeps, each followed by the session watch that every
// wait for the line runs (the carrier, the idle time-out, the time limit,
// the sysop's keys); a signal that ends the program ends the sleep. Given
// up after a bound, so that no other program can hold a node for ever.

#include <cstdint>

#include "host/file_system.h"

namespace door {

struct DoorContext;

inline constexpr uint32_t kLockWaitLimitMilliseconds = 30000;

// One wait for one lock; false once it has waited its bound.
host::LockWait DoorLockWait(DoorContext& door);

}  // namespace door
