#include "door/runtime/door_input.h"

#include "door/runtime/door_context.h"
#include "door/runtime/door_output.h"
#include "door/runtime/door_time.h"
#include "door/runtime/local_keys.h"
#include "door/runtime/serial_port.h"
#include "door/runtime/status_line.h"
#include "host/clock.h"
#include "host/host.h"
#include "host/program_exit.h"

namespace door {

namespace {

constexpr int32_t kIdleIntervalSeconds = 60;
constexpr int kIdleStrikesToEnd = 3;

[[noreturn]] void EndWaitWithMessage(DoorContext& door, const char* message, bool pauseFirst,
                                     const char* why) {
  DoorGotoXY(door, 1, 23);
  DoorSetColor(door, 14, 0);
  DoorWriteLn(door, "");
  DoorWriteLn(door, message);
  if (pauseFirst) DoorPause(door, 1000);
  host::EndProgram(0, why);
}

}  // namespace

bool LocalKeyWaiting(DoorContext& door) { return door.host.KeyPressed(); }

void WaitForKeyOrNextSecond(DoorContext& door) {
  PortFlush(door);
  host::Host& h = door.host;
  // Read after the flush, which may take a while. Hundredths round down, so
  // the wake never comes before the new second.
  h.WaitForInput(1000u - 10u * (h.Now().hundredths % 100u));
}

uint8_t DoorReadKey(DoorContext& door) {
  host::Host& h = door.host;
  const bool remote = door.session.Remote();
  for (;;) {
    // A new wait: after a handled sysop key it starts over from here.
    int32_t lastActivity = SecondsNow(door);
    DoorStatusLine(door, false);
    int idleStrikes = 0;
    if (remote && !PortCarrier(door))
      EndWaitWithMessage(door, kCarrierLostMessage, false, kCarrierLostWhy);

    bool localKey = h.KeyPressed();
    while (!localKey && !(remote && PortCharWaiting(door))) {
      if (SecondsSince(door, lastActivity) > kIdleIntervalSeconds) {
        DoorStatusLine(door, false);
        lastActivity = SecondsNow(door);
        if (++idleStrikes == kIdleStrikesToEnd)
          EndWaitWithMessage(door, kIdleMessage, true, "idle time-out: no key for three minutes");
      }
      if (MinutesLeft(door) < 1)
        EndWaitWithMessage(door, kTimeUpMessage, true, "the caller's time is used up");

      WaitForKeyOrNextSecond(door);
      localKey = h.KeyPressed();
    }

    if (!localKey) return PortReadChar(door);
    const uint8_t key = ReadLocalKey(door);
    if (key != 0) return key;
  }
}

}  // namespace door
