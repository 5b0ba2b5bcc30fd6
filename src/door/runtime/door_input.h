#pragma once
// Key input and the session watch: idle time-out, time limit, carrier.

#include <cstdint>

namespace door {

struct DoorContext;

// The next key, local or from the caller; may end the program instead.
uint8_t DoorReadKey(DoorContext& door);

// A key is waiting on the local keyboard.
bool LocalKeyWaiting(DoorContext& door);
// The idle pass of a key wait: sends what is buffered for the line, then
// blocks until a local key, bytes from the line, or the clock's next second,
// so the checks that count whole seconds look again the very second they
// change.
void WaitForKeyOrNextSecond(DoorContext& door);

inline constexpr char kCarrierLostMessage[] = "Loss of Carrier Detected!  Returning to BBS!";
inline constexpr char kIdleMessage[] = "Keyboard input time has expired!";
inline constexpr char kTimeUpMessage[] = "Sorry, your time has expired!";

}  // namespace door
