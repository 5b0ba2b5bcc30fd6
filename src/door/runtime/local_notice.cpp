/*
 * Shows a line on the local screen and the console without passing it through DoorWrite.
 */
#include "door/runtime/local_notice.h"

#include "door/runtime/door_context.h"
#include "host/host.h"

namespace door {

void LocalNotice(DoorContext& door, const std::string& line) {
  host::Host& h = door.host;
  h.Screen().Write(line);
  h.Screen().Write("\r\n");
  h.ConsoleNotice(line);
}

}  // namespace door
