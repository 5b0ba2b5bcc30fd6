#pragma once
// A door runtime on the fake host: fresh door state, a remote line on COM1
// when asked for, and a way to run code that ends the program.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "door/runtime/door_session.h"
#include "door/runtime/serial_port.h"
#include "host/program_exit.h"
#include "support/fake_host.h"

namespace door_test {

// The fake host, with a look at the door between the passes of its waits.
class WatchedHost : public testing_support::FakeHost {
 public:
  void WaitForInput(uint32_t timeoutMilliseconds) override {
    ++waits;
    if (beforeEachWait) beforeEachWait();
    FakeHost::WaitForInput(timeoutMilliseconds);
  }
  int waits = 0;
  std::function<void()> beforeEachWait;
};

class DoorRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    door::ResetDoorState();
    fake.Install();
    fake.SetTime(12, 0, 0);
    door::DoorSession& session = door::Session();
    session.StartHour = 12;
    session.StartMinute = 0;
    session.StartSecond = 0;
    fake.Screen().SetWindow(1, 1, 80, 23);
  }
  void TearDown() override { door::ResetDoorState(); }

  // A caller on COM1 at `baudRate`.
  void GoRemote(int32_t baudRate) {
    door::Session().BaudRate = baudRate;
    door::Session().ComPort = 1;
    door::PortOpen(1);
  }

  // The exit code when `work` ends the program; nothing when it returns.
  static std::optional<int> ExitCodeOf(const std::function<void()>& work) {
    try {
      work();
    } catch (const host::ProgramExit& exit) {
      return exit.code;
    }
    return std::nullopt;
  }

  WatchedHost fake;
};

}  // namespace door_test
