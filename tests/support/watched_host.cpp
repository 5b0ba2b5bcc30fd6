/*
 * Runs the test's hook, if one is set, before handing a wait, pause or key read on to FakeHost, so
 * the hook sees the state beforehand.
 */
#include "support/watched_host.h"

namespace testing_support {

void WatchedHost::WaitForInput(uint32_t timeoutMilliseconds) {
  ++waits;
  if (beforeEachWait) beforeEachWait();
  FakeHost::WaitForInput(timeoutMilliseconds);
}

void WatchedHost::Delay(uint32_t milliseconds) {
  if (beforeEachDelay) beforeEachDelay(milliseconds);
  FakeHost::Delay(milliseconds);
}

uint8_t WatchedHost::ReadKey() {
  if (beforeEachKeyRead) beforeEachKeyRead();
  return FakeHost::ReadKey();
}

}  // namespace testing_support
