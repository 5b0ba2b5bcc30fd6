#include "door/runtime/local_keys.h"

#include "door/runtime/chat.h"
#include "door/runtime/door_context.h"
#include "door/runtime/dos_shell.h"
#include "door/runtime/status_line.h"
#include "host/host.h"
#include "host/program_exit.h"

namespace door {

namespace {

constexpr int16_t kMinutesPerTimeKey = 5;

void ChangeTimeLimit(DoorContext& door, int16_t minutes) {
  DoorSession& session = door.session;
  session.TimeLimit = static_cast<int16_t>(session.TimeLimit + minutes);
  DoorStatusLine(door, false);
}

void ActOnSysopKey(DoorContext& door, uint8_t scanCode) {
  switch (scanCode) {
    case kScanF6:
      ChangeTimeLimit(door, -kMinutesPerTimeKey);
      break;
    case kScanF7:
      ChangeTimeLimit(door, kMinutesPerTimeKey);
      break;
    case kScanF9:
      host::EndProgram(0, "the sysop pressed F9");
    case kScanF10:
      if (!door.runtime.InChat) DoorChat(door);
      break;
    case kScanHome:
      door.runtime.StatusHelp = !door.runtime.StatusHelp;
      DoorStatusLine(door, true);
      break;
    case kScanAltD:
      DoorShell(door);
      break;
    default:
      break;
  }
}

}  // namespace

uint8_t ReadLocalKey(DoorContext& door) {
  host::Host& h = door.host;
  const uint8_t key = h.ReadKey();
  if (key != 0) return key;
  ActOnSysopKey(door, h.ReadKey());
  return 0;
}

}  // namespace door
