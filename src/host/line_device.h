#pragma once
// A serial device (a real or USB serial port): raw mode, the rate from the
// divisor, the format from the line control value, and the modem lines.
// A device without modem lines (a pseudo-terminal) has its carrier until
// it hangs up.

#include <termios.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "host/line_descriptor.h"
#include "host/serial_line.h"

namespace host {

class DeviceLine : public SerialLine {
 public:
  // Null with *reason set ("<path>: <why>") when the device cannot be used.
  static std::unique_ptr<DeviceLine> Open(const std::string& path, std::function<void()> wake,
                                          std::string* reason);
  ~DeviceLine() override;

  void StartReceiving(std::function<void(uint8_t)> onByte) override;
  void StopReceiving() override;
  void Send(uint8_t byte) override;
  void Flush() override;
  bool Carrier() override;
  bool ClearToSend() override;
  bool TransmitterEmpty() override { return true; }
  void SetDtr(bool on) override;
  void SetRts(bool on) override;
  void SetDivisor(uint16_t divisor) override;
  void SetLineControl(uint8_t lineControl) override;

  // The termios rate constant nearest to 115200 / divisor (the higher one
  // of two equally near); divisor 0 has no rate.
  static speed_t SpeedForDivisor(uint16_t divisor);
  // Applies an LCR value (word length, stop bits, parity) to termios flags.
  static tcflag_t ControlFlagsFor(uint8_t lineControl, tcflag_t current);

 private:
  DeviceLine(int fd, const termios& original, bool modemLines, std::function<void()> wake);
  void SetModemLine(int line, bool on);
  void Apply(const termios& settings);

  int fd_;
  termios original_;
  termios settings_;
  bool modemLines_;
  std::function<void()> wake_;
  std::function<void(uint8_t)> onByte_;
  std::string pending_;
  std::atomic<bool> hungUp_{false};
  LineReceiver receiver_;
};

}  // namespace host
