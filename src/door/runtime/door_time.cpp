#include "door/runtime/door_input.h"
#include "door/runtime/door_session.h"
#include "host/host.h"

namespace door {

namespace {
constexpr int32_t kSecondsPerDay = 86400;
}  // namespace

int32_t SecondsNow() { return host::SecondsOfDay(host::ActiveHost().Now()); }

int32_t SecondsSince(int32_t then) {
  const int32_t now = SecondsNow();
  // A clock below the earlier reading has passed midnight once.
  return now >= then ? now - then : now + kSecondsPerDay - then;
}

int16_t MinutesOn() {
  const DoorSession& s = Session();
  return static_cast<int16_t>(
      SecondsSince(host::SecondsOfDay({s.StartHour, s.StartMinute, s.StartSecond})) / 60);
}

int16_t MinutesLeft() { return static_cast<int16_t>(Session().TimeLimit - MinutesOn()); }

}  // namespace door
