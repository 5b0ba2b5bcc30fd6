#pragma once
// Time of day, date and the BIOS timer tick, as the programs see them.

#include <cstdint>

namespace host {

struct TimeOfDay {
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t hundredths = 0;
};

struct CalendarDate {
  uint16_t year = 1980;
  uint16_t month = 1;
  uint16_t day = 1;
};

// The BIOS tick rate: 1193182 / 65536, about 18.2 ticks a second.
inline constexpr double kTicksPerSecond = 1193182.0 / 65536.0;

// Seconds of the day: hour * 3600 + minute * 60 + second.
inline int32_t SecondsOfDay(const TimeOfDay& t) {
  return static_cast<int32_t>(t.hour) * 3600 + static_cast<int32_t>(t.minute) * 60 +
         static_cast<int32_t>(t.second);
}

}  // namespace host
