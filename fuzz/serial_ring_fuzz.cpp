// The serial port's receive side over arbitrary bytes from the caller, with
// the door reading at moments the fuzzer chooses: the door reads exactly the
// bytes that arrived, in order, without XON and XOFF, as long as the
// 1,024-byte ring had room (a full ring loses the newcomer); XOFF holds
// sending until XON or any other byte.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <deque>

#include "door/runtime/door_context.h"
#include "door/runtime/serial_port.h"
#include "fuzz_support.h"
#include "support/fake_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  testing_support::FakeHost host;
  door::DoorContext door(host);
  door::PortState& port = door.port;
  // Only the ring is exercised: no line behind the port.
  port.open = true;

  std::deque<uint8_t> expected;
  bool xoff = false;
  while (provider.remaining_bytes() > 0) {
    if (provider.ConsumeIntegralInRange(0, 3) == 0) {
      // The door reads a few characters.
      for (int n = provider.ConsumeIntegralInRange(1, 1100); n > 0; --n) {
        FUZZ_CHECK(door::PortCharWaiting(door) == !expected.empty());
        if (expected.empty()) break;
        FUZZ_CHECK(door::PortReadChar(door) == expected.front());
        expected.pop_front();
      }
      continue;
    }
    // A burst from the caller, as long as the ring or longer.
    const int burst = provider.ConsumeIntegralInRange(1, 1500);
    const uint8_t first = provider.ConsumeIntegral<uint8_t>();
    for (int i = 0; i < burst && provider.remaining_bytes() > 0; ++i) {
      const uint8_t byte = i == 0 ? first : provider.ConsumeIntegral<uint8_t>();
      door::PortInterrupt(door, byte);
      if (byte == door::kXoff) {
        xoff = true;
      } else if (byte == door::kXon) {
        xoff = false;
      } else {
        xoff = false;
        if (expected.size() < door::kReceiveRingSize - 1) expected.push_back(byte);
      }
      FUZZ_CHECK(port.xoffReceived.load() == xoff);
    }
  }
  while (!expected.empty()) {
    FUZZ_CHECK(door::PortReadChar(door) == expected.front());
    expected.pop_front();
  }
  FUZZ_CHECK(!door::PortCharWaiting(door));
  FUZZ_CHECK(door::PortReadChar(door) == 255);
  port.open = false;
  return 0;
}
