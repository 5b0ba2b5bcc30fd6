/*
 * Keeps one session and one runtime record for the whole process, hands them out by reference so
 * that changes are shared, and resets both together with the local ANSI and port state.
 */
#include "door/runtime/door_session.h"

#include "door/runtime/local_ansi.h"
#include "door/runtime/serial_port.h"

namespace door {

namespace {
DoorSession session;
RuntimeState runtime;
}  // namespace

DoorSession& Session() { return session; }
RuntimeState& Runtime() { return runtime; }

void ResetDoorState() {
  session = DoorSession{};
  runtime = RuntimeState{};
  LocalAnsi() = LocalAnsiState{};
  PortState& port = Port();
  port.line.reset();
  port.open = false;
  port.portNumber = 0;
  port.modemControl = 0;
  port.lineControl = 0;
  port.divisor = 0;
  port.fifoControl = 0;
  port.xoffReceived = false;
  port.readIndex = 0;
  port.writeIndex = 0;
}

}  // namespace door
