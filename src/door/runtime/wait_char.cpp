#include "door/runtime/wait_char.h"

#include "door/runtime/door_context.h"
#include "door/runtime/serial_port.h"
#include "host/host.h"
#include "host/program_exit.h"

namespace door {

namespace {
constexpr int16_t kTicksPerSecond = 18;
}  // namespace

int16_t WaitChar(DoorContext& door, int16_t seconds) {
  host::Host& h = door.host;
  uint16_t notedTick = h.Ticks();
  int16_t count = static_cast<int16_t>(seconds * kTicksPerSecond);
  for (;;) {
    if (!PortCarrier(door)) host::EndProgram(0, kCarrierLostWhy);
    if (PortCharWaiting(door)) return PortReadChar(door);
    const uint16_t tick = h.Ticks();
    if (tick != notedTick) {
      notedTick = tick;
      count = static_cast<int16_t>(count - 1);
      if (count <= 0) return -1;
    }
    PortFlush(door);
    WaitForLineBytes(door, kTickWatchMilliseconds);
  }
}

}  // namespace door
