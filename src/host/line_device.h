#pragma once
// A serial device (a real or USB serial port): raw mode, the rate from the
// divisor, the format from the line control value, and the modem lines.
// A device without modem lines (a pseudo-terminal) has its carrier until
// it hangs up.

#include <termios.h>

#include <functional>
#include <memory>
#include <string>

#include "host/line_channel.h"
#include "host/serial_line.h"

namespace host {

class DeviceLine : public SerialLine {
 public:
  // Reads the modem status lines (TIOCM_* bits) of the device; false when
  // it has none. The device's own TIOCMGET unless a test gives another.
  using ModemStatusReader = std::function<bool(int fd, int* status)>;

  // The error is "<path>: <why>" when the device cannot be used. Carrier
  // detect is watched once a second: when it drops, `wake` is called.
  static Result<std::unique_ptr<DeviceLine>, std::string> Open(
      const std::string& path, std::function<void()> wake, ModemStatusReader readModemStatus = {});
  ~DeviceLine() override;

  void StartReceiving(std::function<void(uint8_t)> onByte) override;
  void StopReceiving() override;
  void Send(uint8_t byte) override;
  void Flush() override;
  bool Carrier() override;
  bool ClearToSend() override;
  // Everything sent so far has gone to the device: nothing waits for room.
  bool TransmitterEmpty() override;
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
  DeviceLine(int fd, const termios& original, ModemStatusReader readModemStatus,
             std::function<void()> wake);
  bool CarrierDetect();
  void SetModemLine(int line, bool on);
  void Apply(const termios& settings);

  int fd_;
  termios original_;
  termios settings_;
  ModemStatusReader readModemStatus_;
  bool modemLines_;
  std::function<void(uint8_t)> onByte_;
  std::string pending_;
  std::unique_ptr<LineChannel> channel_;
};

}  // namespace host
