#pragma once
// ANSI detection: whether the caller's terminal answers the cursor-position
// request.

namespace door {

struct DoorContext;

// True for a local session, or when the terminal answers with ESC; the
// rest of the answer is read and dropped.
bool DoorDetectAnsi(DoorContext& door);

}  // namespace door
