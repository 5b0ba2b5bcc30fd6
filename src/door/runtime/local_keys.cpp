/*
 * Turns the local keyboard's codes into characters for the door and actions for the sysop. A zero
 * code announces a second one, the scan code, which picks the action. The put-aside queue links
 * the two entry points: TakeLocalKeysWhileSending fills it while output waits, and ReadLocalKey
 * empties it before it asks the keyboard, so put-aside keys keep their order.
 */
#include "door/runtime/local_keys.h"

#include <algorithm>
#include <deque>
#include <limits>

#include "door/runtime/chat.h"
#include "door/runtime/door_context.h"
#include "door/runtime/dos_shell.h"
#include "door/runtime/status_line.h"
#include "host/host.h"
#include "host/program_exit.h"

namespace door {

namespace {

constexpr int16_t kMinutesPerTimeKey = 5;

// F6 and F7 stop at the ends of the 16-bit range: a limit that wrapped
// would turn a BBS's "unlimited" 32,765 minutes into an expired call (or
// an expired one into unlimited time).
void ChangeTimeLimit(DoorContext& door, int16_t minutes) {
  DoorSession& session = door.session;
  // Summed in 32 bits so that the clamp sees the true value: 32,765 + 5 gives 32,770, stored as
  // 32,767.
  const int32_t changed = static_cast<int32_t>(session.TimeLimit) + minutes;
  session.TimeLimit = static_cast<int16_t>(
      std::clamp<int32_t>(changed, std::numeric_limits<int16_t>::min(),
                          std::numeric_limits<int16_t>::max()));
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
      // The two layouts put their texts in different columns, so the rows are blanked first.
      DoorStatusLine(door, true);
      break;
    case kScanAltD:
      DoorShell(door);
      break;
    default:
      break;
  }
}

// One code of the local keys: those put aside first, then the keyboard's.
uint8_t NextKeyCode(DoorContext& door) {
  std::deque<uint8_t>& aside = door.runtime.PutAsideKeys;
  if (aside.empty()) return door.host.ReadKey();
  const uint8_t code = aside.front();
  aside.pop_front();
  return code;
}

bool ActsWhileSending(uint8_t scanCode) {
  return scanCode == kScanF6 || scanCode == kScanF7 || scanCode == kScanF9 ||
         scanCode == kScanHome;
}

}  // namespace

uint8_t ReadLocalKey(DoorContext& door) {
  const uint8_t key = NextKeyCode(door);
  if (key != 0) return key;
  ActOnSysopKey(door, NextKeyCode(door));
  return 0;
}

bool TakeLocalKeysWhileSending(DoorContext& door) {
  host::Host& h = door.host;
  bool took = false;
  while (h.KeyPressed()) {
    took = true;
    // Read straight from the host: NextKeyCode would hand back the keys this loop has just put
    // aside.
    const uint8_t key = h.ReadKey();
    if (key != 0) {
      door.runtime.PutAsideKeys.push_back(key);
      continue;
    }
    const uint8_t scanCode = h.ReadKey();
    if (ActsWhileSending(scanCode)) {
      ActOnSysopKey(door, scanCode);
    } else {
      // The zero goes in first, directly before its scan code: alone, F10's 0x44 would later be
      // read as the letter D.
      door.runtime.PutAsideKeys.push_back(0);
      door.runtime.PutAsideKeys.push_back(scanCode);
    }
  }
  return took;
}

}  // namespace door
