#pragma once
// Key input and the session watch: idle time-out, time limit, carrier.

#include <cstdint>

namespace door {

struct DoorContext;

// The next key, local or from the caller; may end the program instead.
uint8_t DoorReadKey(DoorContext& door);
int16_t MinutesOn(DoorContext& door);
int16_t MinutesLeft(DoorContext& door);
// The clock as seconds of the day, and the seconds since such a reading
// with one passage of midnight allowed for.
int32_t SecondsNow(DoorContext& door);
int32_t SecondsSince(DoorContext& door, int32_t then);
int16_t MultitaskerDetect(DoorContext& door);
void MultitaskerRelease(DoorContext& door);

// A key is waiting on the local keyboard.
bool LocalKeyWaiting(DoorContext& door);
// The idle pass of a key wait: sends what is buffered for the line, then
// blocks until a local key, bytes from the line, or the clock's next second,
// so the checks that count whole seconds look again the very second they
// change.
void WaitForKeyOrNextSecond(DoorContext& door);

inline constexpr char kCarrierLostMessage[] = "Loss of Carrier Detected!  Returning to BBS!";
// The same end in the sysop's trace.
inline constexpr char kCarrierLostWhy[] = "carrier lost";
inline constexpr char kIdleMessage[] = "Keyboard input time has expired!";
inline constexpr char kTimeUpMessage[] = "Sorry, your time has expired!";

}  // namespace door
