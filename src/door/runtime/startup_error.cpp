/*
 * Ends a start that cannot go on: bells and notice reach the local screen first, because
 * EndProgram does not return.
 */
#include "door/runtime/startup_error.h"

#include "door/runtime/door_context.h"
#include "door/runtime/local_notice.h"
#include "host/host.h"
#include "host/program_exit.h"

namespace door {

void StartupError(DoorContext& door, const std::string& textAfter254) {
  door.host.Screen().Write("\a\a");
  LocalNotice(door, "\xFE" + textAfter254);
  host::EndProgram(0);
}

}  // namespace door
