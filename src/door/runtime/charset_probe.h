#pragma once
// The probe of --charset=auto: finds out at the start of a call whether the
// caller's terminal speaks UTF-8, and switches the line's translation on
// when it does.

namespace door {

struct DoorContext;

// With --charset=auto and a caller on the line: asks the caller's terminal
// and translates from then on when it speaks UTF-8. The door calls it once,
// after its ANSI check: the probe needs a terminal that reports its cursor,
// which the check has just made sure of, and coming after it, it cannot
// disturb the check.
void DoorSettleCallerCharset(DoorContext& door);

// The probe: a cursor-position request, one UTF-8 character, another
// request, then backspaces that erase the character; to the line only (the
// local screen shows nothing of it). True when the cursor moved by one
// column. No answer within the ANSI check's time (3 seconds, 6 below 2400
// bits per second) gives false.
bool DoorDetectUtf8(DoorContext& door);

}  // namespace door
