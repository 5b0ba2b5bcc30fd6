#pragma once
// The door context: all of the door's state for one run and the host it
// runs on. Each main makes one, each test a fresh one, and every operation
// of the runtime takes it first. Nothing of the door lives anywhere else.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "door/runtime/door_options.h"
#include "door/runtime/door_session.h"
#include "door/runtime/local_ansi.h"
#include "host/serial_line.h"

namespace host {
class Host;
class Utf8Line;
}

namespace door {

struct DoorContext;

inline constexpr int kReceiveRingSize = 1024;
inline constexpr uint8_t kXoff = 0x13;
inline constexpr uint8_t kXon = 0x11;

// One wait of the port driver for the line (CTS, the caller's XON, room to
// send), as the session watch keeps it: when it began counting idle time,
// and the idle intervals counted since; when the wait itself began, and
// whether the caller holds the output (XOFF) rather than the line being
// busy.
struct SendWait {
  bool begun = false;
  int32_t lastActivity = 0;
  int idleStrikes = 0;
  std::optional<int32_t> since;
  bool callerHolds = false;
};

// The session watch the port driver runs on each pass of such a wait. It
// lives above the driver (it reads the sysop keys and may end the program),
// so the driver is handed it; without one the waits watch nothing.
using SendWaitWatch = void (*)(DoorContext& door, SendWait& wait);

// The serial port driver's state. The receiver (what was the receive
// interrupt) writes only the ring's write index and the XOFF flag; the
// door's thread reads them.
struct PortState {
  bool open = false;
  int16_t portNumber = 0;
  uint8_t modemControl = 0;  // MCR: bit 0 DTR, bit 1 RTS, bit 3 OUT2
  uint8_t lineControl = 0;   // LCR
  uint16_t divisor = 0;
  std::atomic<bool> xoffReceived{false};
  uint8_t ring[kReceiveRingSize] = {};
  std::atomic<uint16_t> readIndex{0};
  std::atomic<uint16_t> writeIndex{0};
  std::unique_ptr<host::SerialLine> line;
  // The UTF-8 translation inside `line` when the caller's charset asks for
  // one (--charset=utf-8 or auto), else null.
  host::Utf8Line* utf8 = nullptr;
  SendWaitWatch watchWhileWaiting = nullptr;
};

// The runtime's own state beside the session record.
struct RuntimeState {
  bool InChat = false;
  bool StatusHelp = false;
  // Whether the cursor showed when the door first hid it; put back after
  // each status-line drawing.
  std::optional<bool> RememberedCursorVisible;
  // The command line the door was started with (parameters only).
  std::vector<std::string> Parameters;
  bool ExitHandlerInstalled = false;
  bool ExitHandlerRan = false;
  // The program is on its way out: output no longer waits for the line.
  bool Ending = false;
  // Local keys taken while output waited for the line and not acted on
  // then (typing, chat, the shell), in the order typed: read before the
  // keyboard's own.
  std::deque<uint8_t> PutAsideKeys;
};

// Copies of the local screen's cells, as the PC's screen memory held them:
// per cell the character and then its attribute.
inline constexpr int kScreenBufferSize = 4000;
inline constexpr int kRowBufferSize = 640;

struct ScreenBuffers {
  uint8_t ChatScreen[kScreenBufferSize] = {};
  uint8_t ShellScreen[kScreenBufferSize] = {};
  uint8_t ChatRow[kRowBufferSize] = {};
};

struct DoorContext {
  explicit DoorContext(host::Host& doorHost) : host(doorHost) {}
  DoorContext(const DoorContext&) = delete;
  DoorContext& operator=(const DoorContext&) = delete;

  host::Host& host;
  DoorOptions options;
  DoorSession session;
  RuntimeState runtime;
  PortState port;
  LocalAnsiState localAnsi;
  ScreenBuffers screens;
};

}  // namespace door
