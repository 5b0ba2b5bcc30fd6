#pragma once
// The door's clock: seconds of the day, and the caller's minutes on and
// minutes left.

#include <cstdint>

namespace door {

struct DoorContext;

// The clock as seconds of the day, and the seconds since such a reading
// with one passage of midnight allowed for.
int32_t SecondsNow(DoorContext& door);
int32_t SecondsSince(DoorContext& door, int32_t then);
// Whole minutes since the door started, and TimeLimit less those.
int16_t MinutesOn(DoorContext& door);
int16_t MinutesLeft(DoorContext& door);

}  // namespace door
