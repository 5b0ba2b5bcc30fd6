#pragma once
// The caller's line as the port driver sees it: what stood for UART port I/O.
// A backend is a real serial device, the door's standard input and output, an
// inherited descriptor or an inherited telnet socket (see line_backends.h).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/dos_error.h"

namespace host {

class SerialLine {
 public:
  virtual ~SerialLine() = default;

  // Starts delivering received bytes to onByte, on a receiver thread of the
  // backend (or synchronously in tests). onByte must be lock-free and may
  // touch only the receive ring and the XOFF flag; the backend wakes the
  // door's waits after each delivery.
  virtual void StartReceiving(std::function<void(uint8_t)> onByte) = 0;
  virtual void StopReceiving() = 0;

  // Queues one byte for the caller; bytes go out at the latest on Flush().
  virtual void Send(uint8_t byte) = 0;
  // The same for each byte; a backend that buffers takes them in one step.
  virtual void SendBytes(const uint8_t* bytes, size_t count);
  // SendBytes of the first bytes, then of the second, in one step. Either
  // count may be 0 (its pointer then null).
  virtual void SendJoined(const uint8_t* first, size_t firstCount, const uint8_t* second, size_t secondCount);
  virtual void Flush() = 0;

  // Modem status: carrier detect and clear-to-send; transmitter empty.
  virtual bool Carrier() = 0;
  virtual bool ClearToSend() = 0;
  virtual bool TransmitterEmpty() = 0;
  // Both at once: bytes sent now go without a wait.
  virtual bool ReadyToSend();

  // Modem control lines.
  virtual void SetDtr(bool on) = 0;
  virtual void SetRts(bool on) = 0;

  // Line settings; stream lines record them and ignore them.
  virtual void SetDivisor(uint16_t divisor) = 0;
  virtual void SetLineControl(uint8_t lineControl) = 0;
};

// A line opened, or why it could not be: the device and the reason.
using OpenedLine = Result<std::unique_ptr<SerialLine>, std::string>;

}  // namespace host
