#include "door/runtime/door_input.h"
#include "door/runtime/door_session.h"
#include "host/host.h"

namespace door {

namespace {
constexpr int32_t kSecondsPerDay = 86400;
}  // namespace

int16_t MinutesOn() {
  const int32_t now = host::SecondsOfDay(host::ActiveHost().Now());
  const DoorSession& s = Session();
  const int32_t start = static_cast<int32_t>(s.StartHour) * 3600 +
                        static_cast<int32_t>(s.StartMinute) * 60 +
                        static_cast<int32_t>(s.StartSecond);
  // A clock below the start time has passed midnight once.
  const int32_t elapsed = now >= start ? now - start : now + kSecondsPerDay - start;
  return static_cast<int16_t>(elapsed / 60);
}

int16_t MinutesLeft() { return static_cast<int16_t>(Session().TimeLimit - MinutesOn()); }

}  // namespace door
