#include "door/runtime/serial_port.h"

#include <algorithm>
#include <string>
#include <utility>

#include "door/runtime/charset_line.h"
#include "door/runtime/door_context.h"
#include "door/runtime/startup_error.h"
#include "host/host.h"
#include "host/signals.h"

namespace door {

namespace {

constexpr uint8_t kDtr = 0x01;
constexpr uint8_t kRts = 0x02;
constexpr uint8_t kOut2 = 0x08;
constexpr uint8_t kRaiseAll = kDtr | kRts | kOut2;

// Tick changes one character may spend waiting for CTS and the transmitter.
constexpr int kSendBudgetTicks = 2160;
// How long one pass of a flow-control wait blocks; well under one tick, so
// every change of the tick counter is seen.
constexpr uint32_t kWaitSliceMilliseconds = 20;

uint16_t NextIndex(uint16_t index) { return static_cast<uint16_t>((index + 1) % kReceiveRingSize); }

bool HungUp() { return host::HangupReceived(); }

// A port that is open and whose caller has not hung up: the only state in
// which anything goes out to the line.
bool LineUsable(const PortState& port) { return port.open && port.line != nullptr && !HungUp(); }

// One pass of a wait for the line: one short slice (see WaitForLineBytes),
// then the session watch, which may end the program (a hang-up during the
// slice included). False when the program is ending: its waits no longer
// block, and the character is given up.
bool WaitOneSlice(DoorContext& door, SendWait& wait) {
  if (host::EndingSignalPending()) return false;
  WaitForLineBytes(door, kWaitSliceMilliseconds);
  if (door.port.watchWhileWaiting != nullptr) door.port.watchWhileWaiting(door, wait);
  return !host::EndingSignalPending();
}

// Counts changes of the tick counter against a budget shared by the waits
// of one character. The counter is first read when a wait begins: most
// characters never wait, and reading the clock for each would cost more
// than sending it.
class TickBudget {
 public:
  explicit TickBudget(host::Host& clock) : clock_(clock) {}

  // Takes one from the budget for each change seen; false when used up.
  bool Spend() {
    const uint16_t now = clock_.Ticks();
    if (!started_) {
      started_ = true;
      noted_ = now;
    } else if (now != noted_) {
      noted_ = now;
      --left_;
    }
    return left_ > 0;
  }

 private:
  host::Host& clock_;
  bool started_ = false;
  uint16_t noted_ = 0;
  int left_ = kSendBudgetTicks;
};

// Waits until ready() or the budget runs out; false when it ran out.
template <typename Ready>
bool WaitWithBudget(DoorContext& door, SendWait& wait, TickBudget& budget, Ready ready) {
  while (!ready()) {
    if (!budget.Spend() || !WaitOneSlice(door, wait)) return false;
  }
  return true;
}

void ApplyModemControl(PortState& port, uint8_t newValue) {
  const uint8_t changed = port.modemControl ^ newValue;
  port.modemControl = newValue;
  if (port.line == nullptr) return;
  if (changed & kDtr) port.line->SetDtr((newValue & kDtr) != 0);
  if (changed & kRts) port.line->SetRts((newValue & kRts) != 0);
}

// Every byte sent raises DTR, RTS and OUT2 first; they are nearly always up
// already.
void RaiseModemControl(PortState& port) {
  if ((port.modemControl & kRaiseAll) != kRaiseAll) ApplyModemControl(port, port.modemControl | kRaiseAll);
}

// Whether a piece may go to the line without a character's waits: CTS up,
// no XOFF, the transmitter empty; on the way out, always.
inline bool TakesPieceNow(DoorContext& door, host::SerialLine& line) {
  return door.runtime.Ending || (!door.port.xoffReceived.load(std::memory_order_acquire) && line.ReadyToSend());
}

// PortSendText a piece at a time, the flow control looked at before each.
void SendInPieces(DoorContext& door, std::string_view text, std::string_view more) {
  PortState& port = door.port;
  while (!text.empty() || !more.empty()) {
    if (text.empty()) std::swap(text, more);
    if (!LineUsable(port)) return;
    host::SerialLine& line = *port.line;
    RaiseModemControl(port);
    if (!TakesPieceNow(door, line)) {
      PortSendChar(door, static_cast<uint8_t>(text.front()));
      text.remove_prefix(1);
      continue;
    }
    // One piece, from the text and, where it ends within the piece, the rest.
    const size_t first = std::min(text.size(), kSendPiece);
    line.SendBytes(reinterpret_cast<const uint8_t*>(text.data()), first);
    text.remove_prefix(first);
    if (text.empty() && !more.empty() && first < kSendPiece) {
      const size_t second = std::min(more.size(), kSendPiece - first);
      line.SendBytes(reinterpret_cast<const uint8_t*>(more.data()), second);
      more.remove_prefix(second);
    }
  }
}

}  // namespace

void PortOpen(DoorContext& door, int16_t portNumber) {
  PortState& port = door.port;
  if (port.open || portNumber < 1 || portNumber > 4) return;
  host::OpenedLine line = door.host.OpenLine(portNumber);
  if (!line)
    StartupError(door, " ERROR: Unable to open COM" + std::to_string(portNumber) + " (" +
                           line.error() + ")!");

  port.line = LineForCallerCharset(door, std::move(*line));
  port.portNumber = portNumber;
  port.readIndex.store(0);
  port.writeIndex.store(0);
  port.xoffReceived.store(false);
  port.line->StartReceiving([&door](uint8_t received) { PortInterrupt(door, received); });
  // The new line's state is unknown: raise DTR and RTS on it whatever the
  // register said (never lowering DTR, which would hang up the call).
  port.modemControl |= kRaiseAll;
  port.line->SetDtr(true);
  port.line->SetRts(true);
  port.open = true;
}

void PortClose(DoorContext& door) {
  PortState& port = door.port;
  if (!port.open) return;
  PortFlush(door);
  port.open = false;
  port.line->StopReceiving();
  ApplyModemControl(port, port.modemControl & ~kOut2);
  // RTS goes down; DTR stays raised so the modem keeps the call for the BBS.
  ApplyModemControl(port, port.modemControl & ~kRts);
  port.line.reset();
  port.utf8 = nullptr;
}

void PortSetBaud(DoorContext& door, int32_t baudRate) {
  PortState& port = door.port;
  if (baudRate == 0 || !port.open) return;
  port.divisor = static_cast<uint16_t>(static_cast<int32_t>(115200) / baudRate);
  port.line->SetDivisor(port.divisor);
}

void PortSetFormat(DoorContext& door, int16_t dataBits, int16_t parity, int16_t stopBits) {
  PortState& port = door.port;
  if (!port.open) return;
  if (parity < 0 || parity > 2 || dataBits < 5 || dataBits > 8 || stopBits < 1 || stopBits > 2)
    return;
  uint8_t value = static_cast<uint8_t>(dataBits - 5);
  if (stopBits == 2) value |= 0x04;
  if (parity == 1) value |= 0x18;
  if (parity == 2) value |= 0x08;
  port.lineControl = value;
  port.line->SetLineControl(value);
}

void PortSetLine(DoorContext& door, int32_t baudRate, int16_t dataBits, int16_t parity,
                 int16_t stopBits) {
  PortState& port = door.port;
  if (!port.open) return;
  PortSetBaud(door, baudRate);
  PortSetFormat(door, dataBits, parity, stopBits);
}

bool PortCharWaiting(DoorContext& door) {
  PortState& port = door.port;
  if (!port.open) return false;
  return port.readIndex.load(std::memory_order_relaxed) !=
         port.writeIndex.load(std::memory_order_acquire);
}

uint8_t PortReadChar(DoorContext& door) {
  PortState& port = door.port;
  if (!PortCharWaiting(door)) return 255;
  const uint16_t read = port.readIndex.load(std::memory_order_relaxed);
  const uint8_t character = port.ring[read];
  port.readIndex.store(NextIndex(read), std::memory_order_release);
  return character;
}

bool PortCarrier(DoorContext& door) {
  PortState& port = door.port;
  if (HungUp()) return false;
  // No port behind a remote session: nothing can be lost.
  if (!port.open) return true;
  return port.line->Carrier();
}

void PortSetDtr(DoorContext& door, bool on) {
  PortState& port = door.port;
  if (!port.open) return;
  ApplyModemControl(port, on ? (port.modemControl | kDtr) : (port.modemControl & ~kDtr));
}

void PortSendChar(DoorContext& door, uint8_t character) {
  PortState& port = door.port;
  if (!LineUsable(port)) return;
  host::SerialLine& line = *port.line;
  RaiseModemControl(port);
  // On the way out nothing waits for the line any more: what it takes goes.
  if (door.runtime.Ending) {
    line.Send(character);
    return;
  }
  TickBudget budget(door.host);
  SendWait wait;

  if (!line.ClearToSend()) {
    line.Flush();
    if (!WaitWithBudget(door, wait, budget, [&] { return line.ClearToSend(); })) return;
  }
  if (port.xoffReceived.load(std::memory_order_acquire) && line.Carrier()) {
    line.Flush();
    // No budget of its own: the caller's XON or any other key, the carrier's
    // end, or the session watch (time limit, idle time-out, sysop keys).
    wait.callerHolds = true;
    while (port.xoffReceived.load(std::memory_order_acquire) && line.Carrier())
      if (!WaitOneSlice(door, wait)) return;
    wait.callerHolds = false;
  }
  if (!line.TransmitterEmpty()) {
    line.Flush();
    if (!WaitWithBudget(door, wait, budget, [&] { return line.TransmitterEmpty(); })) return;
  }
  if (HungUp()) return;
  line.Send(character);
}

void PortSendText(DoorContext& door, std::string_view text) { PortSendText(door, text, {}); }

void PortSendText(DoorContext& door, std::string_view text, std::string_view more) {
  PortState& port = door.port;
  // Nearly always: both within one piece, DTR, RTS and OUT2 up, and the line
  // takes the piece now. Anything else goes a piece at a time.
  if (text.size() + more.size() <= kSendPiece && (port.modemControl & kRaiseAll) == kRaiseAll &&
      LineUsable(port) && TakesPieceNow(door, *port.line)) {
    port.line->SendJoined(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                          reinterpret_cast<const uint8_t*>(more.data()), more.size());
    return;
  }
  SendInPieces(door, text, more);
}

void PortInterrupt(DoorContext& door, uint8_t received) {
  PortState& port = door.port;
  if (received == kXoff) {
    port.xoffReceived.store(true, std::memory_order_release);
    return;
  }
  if (received == kXon) {
    port.xoffReceived.store(false, std::memory_order_release);
    return;
  }
  port.xoffReceived.store(false, std::memory_order_release);
  const uint16_t write = port.writeIndex.load(std::memory_order_relaxed);
  const uint16_t next = NextIndex(write);
  // A full ring keeps what the door has not read yet; the newcomer is lost.
  if (next == port.readIndex.load(std::memory_order_acquire)) return;
  port.ring[write] = received;
  port.writeIndex.store(next, std::memory_order_release);
}

void PortFlush(DoorContext& door) {
  PortState& port = door.port;
  if (LineUsable(port)) port.line->Flush();
}

void WaitForLineBytes(DoorContext& door, uint32_t milliseconds) {
  host::Host& h = door.host;
  if (h.KeyPressed())
    h.Delay(milliseconds);
  else
    h.WaitForInput(milliseconds);
}

}  // namespace door
