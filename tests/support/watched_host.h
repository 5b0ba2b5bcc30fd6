#pragma once
// The fake host with a look at the code under test at chosen moments: as
// each wait for input, each pause and each key read begins.

#include <cstdint>
#include <functional>

#include "support/fake_host.h"

namespace testing_support {

class WatchedHost : public FakeHost {
 public:
  // Each may be empty.
  std::function<void()> beforeEachWait;
  std::function<void(uint32_t milliseconds)> beforeEachDelay;
  std::function<void()> beforeEachKeyRead;
  // How many waits for input there were.
  int waits = 0;

  void WaitForInput(uint32_t timeoutMilliseconds) override;
  void Delay(uint32_t milliseconds) override;
  uint8_t ReadKey() override;
};

}  // namespace testing_support
