#include "host/serial_line.h"

namespace host {

// Out of line: a caller that saw them would guess that every line does it
// this way, and test for that on each call.
void SerialLine::SendBytes(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) Send(bytes[i]);
}

void SerialLine::SendJoined(const uint8_t* first, size_t firstCount, const uint8_t* second,
                            size_t secondCount) {
  SendBytes(first, firstCount);
  SendBytes(second, secondCount);
}

bool SerialLine::ReadyToSend() { return ClearToSend() && TransmitterEmpty(); }

}  // namespace host
