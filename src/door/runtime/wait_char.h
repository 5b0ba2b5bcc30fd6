#pragma once
// Waiting for one character from the caller, counted in timer ticks.

#include <cstdint>

namespace host {
class Host;
}

namespace door {

struct DoorContext;

// Waits that count timer-tick changes sleep this long between looks at the
// tick counter (a tick lasts about 55 ms).
inline constexpr uint32_t kTickWatchMilliseconds = 15;

// A wait of `seconds`, counted as 18 changes of the tick counter a second
// from when it is made, however often the counter is looked at.
class TickBudget {
 public:
  TickBudget(host::Host& host, int16_t seconds);
  // Looks at the tick counter: true once the last of the changes has passed.
  bool Spent();

 private:
  host::Host& host_;
  uint16_t notedTick_;
  int16_t changesLeft_;
};

// The next character from the line within `seconds` (18 tick changes a
// second), or -1; a lost carrier ends the program.
int16_t WaitChar(DoorContext& door, int16_t seconds);

}  // namespace door
