#include "door/runtime/ansi_detection.h"

#include "door/runtime/door_context.h"
#include "door/runtime/door_output.h"
#include "door/runtime/serial_port.h"
#include "door/runtime/wait_char.h"

namespace door {

namespace {

// The cursor-position request, then BS blank BS four times, which wipes the
// request off a terminal that shows it instead of answering.
constexpr char kAnsiProbe[] = "\x1B[6n\b \b\b \b\b \b\b \b";

}  // namespace

bool DoorDetectAnsi(DoorContext& door) {
  const DoorSession& session = door.session;
  if (!session.Remote()) return true;

  while (PortCarrier(door) && PortCharWaiting(door)) PortReadChar(door);
  DoorWrite(door, kAnsiProbe);
  const int16_t first = WaitChar(door, AnswerWaitSeconds(door));
  if (first != 27) return false;
  while (PortCarrier(door)) {
    if (WaitChar(door, 1) == -1) break;
  }
  return true;
}

int16_t AnswerWaitSeconds(const DoorContext& door) {
  return door.session.BaudRate < 2400 ? 6 : 3;
}

}  // namespace door
