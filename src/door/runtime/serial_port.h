#pragma once
// The serial port driver: the receive ring filled by the receiver (what was
// the receive interrupt), flow-controlled sending, carrier and DTR. Only one
// port is ever open.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace door {

// Why a call ends when its carrier is gone, in the sysop's trace.
inline constexpr char kCarrierLostWhy[] = "carrier lost";

struct DoorContext;

// Opens COM1-COM4; any other number, or an open port, does nothing. A line
// that cannot be opened is a start-up error (two bells, 254, the port, the
// device and the reason; exit code 0).
void PortOpen(DoorContext& door, int16_t portNumber);
void PortClose(DoorContext& door);
void PortSetBaud(DoorContext& door, int32_t baudRate);
void PortSetFormat(DoorContext& door, int16_t dataBits, int16_t parity, int16_t stopBits);
void PortSetLine(DoorContext& door, int32_t baudRate, int16_t dataBits, int16_t parity,
                 int16_t stopBits);
bool PortCharWaiting(DoorContext& door);
uint8_t PortReadChar(DoorContext& door);
bool PortCarrier(DoorContext& door);
void PortSetDtr(DoorContext& door, bool on);
void PortSendChar(DoorContext& door, uint8_t character);
// PortSendChar for each character of the text. While the line needs no wait
// (CTS up, no XOFF, transmitter empty) the text goes to it in pieces of at
// most kSendPiece characters, the flow control looked at before each piece;
// a character that must wait goes through PortSendChar with its budget.
inline constexpr size_t kSendPiece = 256;
void PortSendText(DoorContext& door, std::string_view text);
// PortSendText of the text followed by `more`, as one text.
void PortSendText(DoorContext& door, std::string_view text, std::string_view more);
// The receive side: one received byte (XON/XOFF filter, ring).
void PortInterrupt(DoorContext& door, uint8_t received);
// Sends what is buffered for the line (before every wait, sleep and read).
void PortFlush(DoorContext& door);
// Blocks for up to `milliseconds`; bytes from the line end it early (the
// receiver wakes the host's waits). While a local key is waiting such a wait
// would return at once, so the time is slept instead.
void WaitForLineBytes(DoorContext& door, uint32_t milliseconds);

}  // namespace door
