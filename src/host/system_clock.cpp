#include "host/system_clock.h"

#include <time.h>

namespace host {

namespace {

struct LocalNow {
  struct tm fields;
  long nanoseconds;
};

LocalNow ReadLocalNow() {
  struct timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  LocalNow local = {};
  localtime_r(&now.tv_sec, &local.fields);
  local.nanoseconds = now.tv_nsec;
  return local;
}

}  // namespace

TimeOfDay SystemTimeOfDay() {
  const LocalNow now = ReadLocalNow();
  TimeOfDay t;
  t.hour = static_cast<uint16_t>(now.fields.tm_hour);
  t.minute = static_cast<uint16_t>(now.fields.tm_min);
  // A leap second shows as second 59, as a DOS clock would never show 60.
  t.second = static_cast<uint16_t>(now.fields.tm_sec > 59 ? 59 : now.fields.tm_sec);
  t.hundredths = static_cast<uint16_t>(now.nanoseconds / 10000000);
  return t;
}

CalendarDate SystemDate() {
  const LocalNow now = ReadLocalNow();
  CalendarDate d;
  d.year = static_cast<uint16_t>(now.fields.tm_year + 1900);
  d.month = static_cast<uint16_t>(now.fields.tm_mon + 1);
  d.day = static_cast<uint16_t>(now.fields.tm_mday);
  return d;
}

uint64_t TicksAfter(uint64_t seconds, uint32_t nanoseconds) {
  constexpr uint64_t kTicksNumerator = 1193182, kTicksDenominator = 65536;
  constexpr uint64_t kNanosecondsPerSecond = 1000000000;
  // The whole seconds' ticks, and the part of a tick they leave over, which
  // the nanoseconds complete: every product stays far inside 64 bits (the
  // seconds up to 15 million million, some 490,000 years).
  const uint64_t scaledSeconds = seconds * kTicksNumerator;
  const uint64_t leftOver = scaledSeconds % kTicksDenominator;
  const uint64_t fraction =
      (leftOver * kNanosecondsPerSecond + uint64_t{nanoseconds} * kTicksNumerator) /
      (kTicksDenominator * kNanosecondsPerSecond);
  return scaledSeconds / kTicksDenominator + fraction;
}

uint16_t SystemTicks() {
  struct timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t ticks =
      TicksAfter(static_cast<uint64_t>(now.tv_sec), static_cast<uint32_t>(now.tv_nsec));
  return static_cast<uint16_t>(ticks & 0xFFFF);
}

int64_t MonotonicMilliseconds() {
  struct timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace host
