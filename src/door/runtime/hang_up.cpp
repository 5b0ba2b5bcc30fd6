#include "door/runtime/hang_up.h"

#include "door/runtime/door_context.h"
#include "door/runtime/door_output.h"
#include "door/runtime/serial_port.h"
#include "door/runtime/wait_char.h"
#include "host/host.h"

namespace door {

namespace {

constexpr int16_t kHangUpTicks = 180;

// Counts tick changes while the carrier holds, until `count` is used up.
void WaitWhileCarrier(DoorContext& door, uint16_t& notedTick, int16_t& count) {
  host::Host& h = door.host;
  while (PortCarrier(door) && count > 0) {
    const uint16_t tick = h.Ticks();
    if (tick != notedTick) {
      notedTick = tick;
      --count;
      continue;
    }
    DoorPause(door, kTickWatchMilliseconds);
  }
}

}  // namespace

void ModemCommand(DoorContext& door, const std::string& command) {
  for (size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (c == '~') {
      DoorPause(door, 500);
    } else if (c == '^') {
      if (i + 1 < command.size()) {
        ++i;
        PortSendChar(door, static_cast<uint8_t>(static_cast<uint8_t>(command[i]) - 64));
      }
    } else {
      PortSendChar(door, static_cast<uint8_t>(c));
    }
    DoorPause(door, 50);
  }
}

void DoorHangUp(DoorContext& door) {
  if (!door.session.Remote()) return;
  uint16_t notedTick = door.host.Ticks();
  int16_t count = kHangUpTicks;
  // Everything written so far goes out before the call is dropped.
  PortFlush(door);
  PortSetDtr(door, false);
  WaitWhileCarrier(door, notedTick, count);
  PortSetDtr(door, true);
  if (!PortCarrier(door)) return;

  // The modem ignored DTR: tell it to hang up. The tick noted before the
  // first wait stays, so the first look counts the time the command took.
  ModemCommand(door, kHangUpCommand);
  count = kHangUpTicks;
  WaitWhileCarrier(door, notedTick, count);
}

}  // namespace door
