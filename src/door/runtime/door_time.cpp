/*
 * Turns the host's time of day into elapsed seconds and the caller's minutes, counted from the
 * start time in the session.
 */
#include "door/runtime/door_time.h"

#include "door/runtime/door_context.h"
#include "host/host.h"

namespace door {

namespace {
constexpr int32_t kSecondsPerDay = 86400;
}  // namespace

int32_t SecondsNow(DoorContext& door) { return host::SecondsOfDay(door.host.Now()); }

// A reading of 86390 followed by 10 gives 20 seconds.
int32_t SecondsSince(DoorContext& door, int32_t then) {
  const int32_t now = SecondsNow(door);
  // A clock below the earlier reading has passed midnight once.
  return now >= then ? now - then : now + kSecondsPerDay - then;
}

int16_t MinutesOn(DoorContext& door) {
  const DoorSession& s = door.session;
  // Part minutes are dropped: 119 seconds give 1.
  return static_cast<int16_t>(
      SecondsSince(door, host::SecondsOfDay({s.StartHour, s.StartMinute, s.StartSecond})) / 60);
}

// Goes negative past the limit: 60 less 61 gives -1.
int16_t MinutesLeft(DoorContext& door) {
  return static_cast<int16_t>(door.session.TimeLimit - MinutesOn(door));
}

}  // namespace door
