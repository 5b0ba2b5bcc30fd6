#pragma once
// The caller's charset (--charset): the line translated between the PC's
// characters and UTF-8, and the probe that finds out at the start of a
// call whether the caller's terminal speaks UTF-8.

#include <memory>

#include "host/serial_line.h"

namespace door {

struct DoorContext;

// The line as the option wants it, when the port opens: as it is for
// cp437; wrapped in the UTF-8 translation for utf-8 (translating at once)
// and for auto (translating once the probe has found a UTF-8 terminal).
std::unique_ptr<host::SerialLine> LineForCallerCharset(DoorContext& door,
                                                        std::unique_ptr<host::SerialLine> line);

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
