/*
 * Builds a callback that sleeps once per call and returns true until its sleeps add up to the
 * limit.
 */
#include "door/runtime/lock_wait.h"

#include <memory>

#include "door/runtime/door_context.h"
#include "door/runtime/door_input.h"
#include "door/runtime/serial_port.h"
#include "host/host.h"

namespace door {

host::LockWait DoorLockWait(DoorContext& door) {
  struct Waited {
    uint32_t milliseconds = 0;
    SendWait watch;
  };
  // Shared, so that copies of the callback count towards one limit and keep one watch state.
  auto waited = std::make_shared<Waited>();
  return [&door, waited]() {
    if (waited->milliseconds >= kLockWaitLimitMilliseconds) return false;
    if (waited->milliseconds == 0) PortFlush(door);  // the caller sees what came before the wait
    door.host.Delay(host::kLockRetryMilliseconds);
    waited->milliseconds += host::kLockRetryMilliseconds;
    WatchSendWait(door, waited->watch);
    return true;
  };
}

}  // namespace door
