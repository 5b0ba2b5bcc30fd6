#include "door/runtime/local_keys.h"

#include "door/runtime/chat.h"
#include "door/runtime/door_session.h"
#include "door/runtime/dos_shell.h"
#include "door/runtime/status_line.h"
#include "host/host.h"
#include "host/program_exit.h"

namespace door {

namespace {

constexpr int16_t kMinutesPerTimeKey = 5;

void ChangeTimeLimit(int16_t minutes) {
  DoorSession& session = Session();
  session.TimeLimit = static_cast<int16_t>(session.TimeLimit + minutes);
  DoorStatusLine(false);
}

void ActOnSysopKey(uint8_t scanCode) {
  switch (scanCode) {
    case kScanF6:
      ChangeTimeLimit(-kMinutesPerTimeKey);
      break;
    case kScanF7:
      ChangeTimeLimit(kMinutesPerTimeKey);
      break;
    case kScanF9:
      host::EndProgram(0);
    case kScanF10:
      if (!Runtime().InChat) DoorChat();
      break;
    case kScanHome:
      Runtime().StatusHelp = !Runtime().StatusHelp;
      DoorStatusLine(true);
      break;
    case kScanAltD:
      DoorShell();
      break;
    default:
      break;
  }
}

}  // namespace

uint8_t ReadLocalKey() {
  host::Host& h = host::ActiveHost();
  const uint8_t key = h.ReadKey();
  if (key != 0) return key;
  ActOnSysopKey(h.ReadKey());
  return 0;
}

}  // namespace door
