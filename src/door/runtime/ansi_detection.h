#pragma once
// ANSI detection: whether the caller's terminal answers the cursor-position
// request.

#include <cstdint>

namespace door {

struct DoorContext;

// True for a local session, or when the terminal answers with ESC; the
// rest of the answer is read and dropped.
bool DoorDetectAnsi(DoorContext& door);

// How long a terminal has to answer a cursor-position request: 3 seconds,
// 6 below 2400 bits per second.
int16_t AnswerWaitSeconds(const DoorContext& door);

}  // namespace door
