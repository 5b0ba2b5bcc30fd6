#include "door/runtime/door_input.h"

#include "door/runtime/door_output.h"
#include "door/runtime/door_session.h"
#include "door/runtime/local_keys.h"
#include "door/runtime/serial_port.h"
#include "door/runtime/status_line.h"
#include "host/clock.h"
#include "host/host.h"
#include "host/program_exit.h"

namespace door {

namespace {

constexpr int32_t kIdleIntervalSeconds = 60;
constexpr int kIdleStrikesToEnd = 3;

// The environments a door gives its idle time back to. DESQview, Windows in
// enhanced mode and OS/2 exist only under DOS; on Linux none is ever present
// and the key wait's blocking sleep already hands the processor back.
struct Multitasker {
  const char* name;
  bool (*detect)();
  void (*release)();
};

bool NeverPresent() { return false; }
void NothingToRelease() {}

constexpr Multitasker kMultitaskerTable[] = {
    {"none", NeverPresent, NothingToRelease},
    {"DESQview", NeverPresent, NothingToRelease},
    {"Windows enhanced mode", NeverPresent, NothingToRelease},
    {"OS/2 2.0", NeverPresent, NothingToRelease},
    {"OS/2 2.1 or later", NeverPresent, NothingToRelease},
};
constexpr int16_t kMultitaskerCount =
    static_cast<int16_t>(sizeof(kMultitaskerTable) / sizeof(kMultitaskerTable[0]));

[[noreturn]] void EndWaitWithMessage(const char* message, bool pauseFirst) {
  DoorGotoXY(1, 23);
  DoorSetColor(14, 0);
  DoorWriteLn("");
  DoorWriteLn(message);
  if (pauseFirst) DoorPause(1000);
  host::EndProgram(0);
}

}  // namespace

int16_t MultitaskerDetect() {
  for (int16_t index = 1; index < kMultitaskerCount; ++index) {
    if (kMultitaskerTable[index].detect()) {
      Runtime().MultitaskerIndex = index;
      return index;
    }
  }
  return 0;
}

void MultitaskerRelease() {
  const int16_t index = Runtime().MultitaskerIndex;
  if (index >= 0 && index < kMultitaskerCount) kMultitaskerTable[index].release();
}

bool LocalKeyWaiting() { return host::ActiveHost().KeyPressed(); }

void WaitForKeyOrNextSecond() {
  PortFlush();
  host::Host& h = host::ActiveHost();
  // Read after the flush, which may take a while. Hundredths round down, so
  // the wake never comes before the new second.
  h.WaitForInput(1000u - 10u * (h.Now().hundredths % 100u));
}

uint8_t DoorReadKey() {
  host::Host& h = host::ActiveHost();
  const bool remote = Session().Remote();
  for (;;) {
    // A new wait: after a handled sysop key it starts over from here.
    int32_t lastActivity = SecondsNow();
    DoorStatusLine(false);
    int idleStrikes = 0;
    if (remote && !PortCarrier()) EndWaitWithMessage(kCarrierLostMessage, false);

    bool localKey = h.KeyPressed();
    while (!localKey && !(remote && PortCharWaiting())) {
      if (SecondsSince(lastActivity) > kIdleIntervalSeconds) {
        DoorStatusLine(false);
        lastActivity = SecondsNow();
        if (++idleStrikes == kIdleStrikesToEnd) EndWaitWithMessage(kIdleMessage, true);
      }
      if (MinutesLeft() < 1) EndWaitWithMessage(kTimeUpMessage, true);
      if (Runtime().MultitaskerIndex != 0) MultitaskerRelease();

      WaitForKeyOrNextSecond();
      localKey = h.KeyPressed();
    }

    if (!localKey) return PortReadChar();
    const uint8_t key = ReadLocalKey();
    if (key != 0) return key;
  }
}

}  // namespace door
