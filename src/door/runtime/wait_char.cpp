/*
 * Waits for one byte from the line, timing the wait by changes of the host's tick counter instead
 * of by milliseconds slept.
 */
#include "door/runtime/wait_char.h"

#include "door/runtime/door_context.h"
#include "door/runtime/serial_port.h"
#include "host/host.h"
#include "host/program_exit.h"

namespace door {

namespace {
constexpr int16_t kTicksPerSecond = 18;
}  // namespace

TickBudget::TickBudget(host::Host& host, int16_t seconds)
    : host_(host),
      notedTick_(host.Ticks()),
      changesLeft_(static_cast<int16_t>(seconds * kTicksPerSecond)) {}

// One look takes off at most one change, however far the counter moved. Two seconds start at 36,
// and the 36th change seen returns true.
bool TickBudget::Spent() {
  const uint16_t tick = host_.Ticks();
  if (tick == notedTick_) return false;
  notedTick_ = tick;
  changesLeft_ = static_cast<int16_t>(changesLeft_ - 1);
  return changesLeft_ <= 0;
}

int16_t WaitChar(DoorContext& door, int16_t seconds) {
  TickBudget budget(door.host, seconds);
  for (;;) {
    if (!PortCarrier(door)) host::EndProgram(0, kCarrierLostWhy);
    if (PortCharWaiting(door)) return PortReadChar(door);
    if (budget.Spent()) return -1;
    PortFlush(door);
    WaitForLineBytes(door, kTickWatchMilliseconds);
  }
}

}  // namespace door
