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
// A wait for CTS or for room to send that lasts this long is a line that
// holds the door (a stalled caller), not one that is merely busy: a slow
// line (300 bps) takes its backlog of a piece or two well within it.
constexpr int32_t kHeldLineSeconds = 30;
constexpr int kIdleStrikesToEnd = 3;

// The ends the key waits decide, as the sysop's trace gives them.
constexpr char kIdleWhy[] = "idle time-out: no key for three minutes";
constexpr char kTimeUpWhy[] = "the caller's time is used up";

[[noreturn]] void EndWaitWithMessage(DoorContext& door, const char* message, bool pauseFirst,
                                     const char* why) {
  // The message must not wait for a line that holds the output back.
  door.runtime.Ending = true;
  DoorGotoXY(door, 1, 23);
  DoorSetColor(door, 14, 0);
  DoorWriteLn(door, "");
  DoorWriteLn(door, message);
  if (pauseFirst) DoorPause(door, 1000);
  host::EndProgram(0, why);
}

}  // namespace

bool LocalKeyWaiting(DoorContext& door) {
  return !door.runtime.PutAsideKeys.empty() || door.host.KeyPressed();
}

void EndForLostCarrier(DoorContext& door) {
  EndWaitWithMessage(door, kCarrierLostMessage, false, kCarrierLostWhy);
}

void PauseWatchingCarrier(DoorContext& door, uint32_t milliseconds) {
  DoorPause(door, milliseconds);
  if (door.session.Remote() && !PortCarrier(door)) EndForLostCarrier(door);
}

void WatchSendWait(DoorContext& door, SendWait& wait) {
  if (!wait.begun) {
    wait.begun = true;
    wait.lastActivity = SecondsNow(door);
    wait.idleStrikes = 0;
    DoorStatusLine(door, false);
  }
  if (door.session.Remote() && !PortCarrier(door)) EndForLostCarrier(door);
  if (SecondsSince(door, wait.lastActivity) > kIdleIntervalSeconds) {
    DoorStatusLine(door, false);
    wait.lastActivity = SecondsNow(door);
    if (++wait.idleStrikes == kIdleStrikesToEnd)
      EndWaitWithMessage(door, kIdleMessage, true, kIdleWhy);
  }
  // The time limit ends the call only where the line holds the door: the
  // caller's XOFF, or a wait that has lasted. A line merely busy with a
  // long display goes on; the next key wait looks at the time as always.
  if (!wait.since) wait.since = SecondsNow(door);
  const bool held = wait.callerHolds || SecondsSince(door, *wait.since) >= kHeldLineSeconds;
  if (held && MinutesLeft(door) < 1) EndWaitWithMessage(door, kTimeUpMessage, true, kTimeUpWhy);
  if (TakeLocalKeysWhileSending(door)) wait.begun = false;
}

void WaitForKeyOrNextSecond(DoorContext& door) {
  PortFlush(door);
  host::Host& h = door.host;
  // Read after the flush, which may take a while. Hundredths round down, so
  // the wake never comes before the new second.
  h.WaitForInput(1000u - 10u * (h.Now().hundredths % 100u));
}

uint8_t DoorReadKey(DoorContext& door) {
  const bool remote = door.session.Remote();
  for (;;) {
    // A new wait: after a handled sysop key it starts over from here.
    int32_t lastActivity = SecondsNow(door);
    DoorStatusLine(door, false);
    int idleStrikes = 0;
    if (remote && !PortCarrier(door)) EndForLostCarrier(door);

    bool localKey = LocalKeyWaiting(door);
    while (!localKey && !(remote && PortCharWaiting(door))) {
      // Every pass watches the line: the line's receiver wakes the wait
      // when the caller hangs up.
      if (remote && !PortCarrier(door)) EndForLostCarrier(door);
      if (SecondsSince(door, lastActivity) > kIdleIntervalSeconds) {
        DoorStatusLine(door, false);
        lastActivity = SecondsNow(door);
        if (++idleStrikes == kIdleStrikesToEnd)
          EndWaitWithMessage(door, kIdleMessage, true, kIdleWhy);
      }
      if (MinutesLeft(door) < 1)
        EndWaitWithMessage(door, kTimeUpMessage, true, kTimeUpWhy);

      WaitForKeyOrNextSecond(door);
      localKey = LocalKeyWaiting(door);
    }

    if (!localKey) return PortReadChar(door);
    const uint8_t key = ReadLocalKey(door);
    if (key != 0) return key;
  }
}

}  // namespace door
