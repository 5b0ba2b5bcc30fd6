#pragma once
// The serial port driver: the receive ring filled by the receiver (what was
// the receive interrupt), flow-controlled sending, carrier and DTR. Only one
// port is ever open.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "host/serial_line.h"

namespace door {

inline constexpr int kReceiveRingSize = 1024;
inline constexpr uint8_t kXoff = 0x13;
inline constexpr uint8_t kXon = 0x11;

struct PortState {
  bool open = false;
  int16_t portNumber = 0;
  uint8_t modemControl = 0;  // MCR: bit 0 DTR, bit 1 RTS, bit 3 OUT2
  uint8_t lineControl = 0;   // LCR
  uint16_t divisor = 0;
  uint8_t fifoControl = 0;
  std::atomic<bool> xoffReceived{false};
  uint8_t ring[kReceiveRingSize] = {};
  std::atomic<uint16_t> readIndex{0};
  std::atomic<uint16_t> writeIndex{0};
  std::unique_ptr<host::SerialLine> line;
};

PortState& Port();

// Opens COM1-COM4; any other number, or an open port, does nothing. A line
// that cannot be opened is a start-up error (two bells, 254, the port, the
// device and the reason; exit code 0).
void PortOpen(int16_t portNumber);
void PortClose();
void PortSetFifo(int16_t triggerLevel);
void PortSetBaud(int32_t baudRate);
void PortSetFormat(int16_t dataBits, int16_t parity, int16_t stopBits);
void PortSetLine(int32_t baudRate, int16_t dataBits, int16_t parity, int16_t stopBits);
bool PortCharWaiting();
uint8_t PortReadChar();
bool PortCarrier();
void PortSetDtr(bool on);
void PortSendChar(uint8_t character);
// PortSendChar for each character of the text. While the line needs no wait
// (CTS up, no XOFF, transmitter empty) the text goes to it in pieces of at
// most kSendPiece characters, the flow control looked at before each piece;
// a character that must wait goes through PortSendChar with its budget.
inline constexpr size_t kSendPiece = 256;
void PortSendText(std::string_view text);
// The receive side: one received byte (XON/XOFF filter, ring).
void PortInterrupt(uint8_t received);
// Sends what is buffered for the line (before every wait, sleep and read).
void PortFlush();
// Blocks for up to `milliseconds`; bytes from the line end it early (the
// receiver wakes the host's waits). While a local key is waiting such a wait
// would return at once, so the time is slept instead.
void WaitForLineBytes(uint32_t milliseconds);

}  // namespace door
