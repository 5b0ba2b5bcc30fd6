#include "door/runtime/door_start.h"

#include "door/runtime/door_context.h"
#include "host/host.h"
#include "host/program_exit.h"

namespace door {

void LocalNotice(DoorContext& door, const std::string& line) {
  host::Host& h = door.host;
  h.Screen().Write(line);
  h.Screen().Write("\r\n");
  h.ConsoleNotice(line);
}

void StartupError(DoorContext& door, const std::string& textAfter254) {
  door.host.Screen().Write("\a\a");
  LocalNotice(door, "\xFE" + textAfter254);
  host::EndProgram(0);
}

}  // namespace door
