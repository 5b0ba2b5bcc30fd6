#include "host/system_clock.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemClockTest, TicksCountAtTheBiosRate) {
  struct Case {
    uint64_t nanoseconds;
    uint64_t ticks;
  };
  const Case cases[] = {
      {0, 0},
      {54'925'000, 0},                    // just short of the first tick
      {54'926'000, 1},                    // 65536 / 1193182 s is 54.9254 ms
      {1'000'000'000, 18},                // about 18.2 a second
      {3'600'000'000'000, 65543},         // an hour: past the 16 bits
      {86'400'000'000'000, 1'573'042},    // a day
      {10ull * 365 * 86'400'000'000'000, 5'741'605'766ull},  // ten years up: no overflow
  };
  for (const Case& c : cases)
    EXPECT_EQ(host::TicksAfterNanoseconds(c.nanoseconds), c.ticks) << c.nanoseconds;
}

}  // namespace
