#include "door/runtime/file_display.h"

#include <vector>

#include "door/runtime/door_context.h"
#include "door/runtime/door_input.h"
#include "door/runtime/door_output.h"
#include "door/runtime/serial_port.h"
#include "host/files.h"
#include "host/host.h"
#include "host/program_exit.h"
#include "shared/dos_text.h"

namespace door {

namespace {

// The cursor-position request, then BS blank BS four times, which wipes the
// request off a terminal that shows it instead of answering.
constexpr char kAnsiProbe[] = "\x1B[6n\b \b\b \b\b \b\b \b";

// Waits that count timer-tick changes sleep this long between looks at the
// tick counter (a tick lasts about 55 ms).
constexpr uint32_t kTickWatchMilliseconds = 15;

constexpr int16_t kTicksPerSecond = 18;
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

void DoorShowFile(DoorContext& door, const std::string& fileName) {
  host::DosFile file;
  if (file.Open(fileName, host::OpenMode::kRead) != host::kDosOk) return;
  std::vector<uint8_t> bytes;
  if (const int error = file.ReadAll(&bytes); error != host::kDosOk) host::FatalFileError(error);
  file.Close();

  shared::DosTextReader reader(std::move(bytes));
  do {
    DoorWriteLn(door, reader.ReadLine());
  } while (!reader.AtEnd());
}

bool DoorDetectAnsi(DoorContext& door) {
  const DoorSession& session = door.session;
  if (!session.Remote()) return true;

  while (PortCarrier(door) && PortCharWaiting(door)) PortReadChar(door);
  DoorWrite(door, kAnsiProbe);
  const int16_t first = WaitChar(door, session.BaudRate < 2400 ? 6 : 3);
  if (first != 27) return false;
  while (PortCarrier(door)) {
    if (WaitChar(door, 1) == -1) break;
  }
  return true;
}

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
