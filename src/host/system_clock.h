#pragma once
// The machine's clocks as the programs see them: local time of day and date,
// the BIOS tick derived from the monotonic clock, and monotonic milliseconds
// for the host's own deadlines.

#include <cstdint>

#include "host/clock.h"

namespace host {

TimeOfDay SystemTimeOfDay();
CalendarDate SystemDate();
// 1193182/65536 ticks a second since an arbitrary start, low 16 bits.
uint16_t SystemTicks();
int64_t MonotonicMilliseconds();

// The tick count after `seconds` and `nanoseconds` (below a second) of the
// monotonic clock, all bits; exact for any uptime.
uint64_t TicksAfter(uint64_t seconds, uint32_t nanoseconds);

}  // namespace host
