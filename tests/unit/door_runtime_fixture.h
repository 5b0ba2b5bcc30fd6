#pragma once
// A door runtime on the fake host: a fresh door, and a remote line on COM1
// when asked for.

#include <gtest/gtest.h>

#include "door/runtime/door_context.h"
#include "door/runtime/serial_port.h"
#include "host/clock.h"
#include "support/exit_code.h"
#include "support/watched_host.h"

namespace door_test {

// Milliseconds that `ticks` changes of the timer tick take on the fake clock.
inline int64_t TicksInMilliseconds(int ticks) {
  return static_cast<int64_t>(ticks * 1000 / host::kTicksPerSecond);
}

class DoorRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.SetTime(12, 0, 0);
    door::DoorSession& session = door.session;
    session.StartHour = 12;
    session.StartMinute = 0;
    session.StartSecond = 0;
    fake.Screen().SetWindow(1, 1, 80, 23);
  }

  // A caller on COM1 at `baudRate`.
  void GoRemote(int32_t baudRate) {
    door.session.BaudRate = baudRate;
    door.session.ComPort = 1;
    door::PortOpen(door, 1);
  }

  testing_support::WatchedHost fake;
  door::DoorContext door{fake};
};

}  // namespace door_test
