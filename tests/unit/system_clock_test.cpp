#include "host/system_clock.h"

#include <gtest/gtest.h>

namespace {

// 1193182/65536 ticks a second, counted exactly from seconds and
// nanoseconds: also at uptimes where nanoseconds times 1193182 no longer
// fit 64 bits (after 4 hours 18 minutes), and across the tick that begins
// within a second's nanoseconds.
TEST(SystemClockTest, TicksCountAtTheBiosRate) {
  struct Case {
    uint64_t seconds;
    uint32_t nanoseconds;
    uint64_t ticks;
  };
  const Case cases[] = {
      {0, 0, 0},
      {0, 54'925'000, 0},                           // just short of the first tick
      {0, 54'926'000, 1},                           // 65536 / 1193182 s is 54.9254 ms
      {0, 999'999'999, 18},
      {1, 0, 18},                                   // about 18.2 a second
      {3600, 0, 65543},                             // an hour: past the 16 bits
      {4 * 3600 + 18 * 60, 0, 281'836},             // nanoseconds x 1193182 past 64 bits
      {86'400, 0, 1'573'042},                       // a day
      {315'360'000, 0, 5'741'605'766ull},           // ten years
      {315'360'000, 21'884'339, 5'741'605'766ull},  // one nanosecond before the next tick
      {315'360'000, 21'884'340, 5'741'605'767ull},  // and at it
      {54'925'401'154, 609'063'830, 1'000'000'000'006ull},  // 1,740 years: seconds x 10^9 past 64 bits
      {54'925'401'154, 609'063'831, 1'000'000'000'007ull},
  };
  for (const Case& c : cases)
    EXPECT_EQ(host::TicksAfter(c.seconds, c.nanoseconds), c.ticks)
        << c.seconds << " s " << c.nanoseconds << " ns";
}

}  // namespace
