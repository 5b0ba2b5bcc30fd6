#pragma once
// Key input and the session watch: idle time-out, time limit, carrier.

#include <cstdint>

namespace door {

struct DoorContext;
struct SendWait;

// The next key, local or from the caller; may end the program instead.
uint8_t DoorReadKey(DoorContext& door);

// A local key is waiting: one put aside while output waited, or one on the
// keyboard.
bool LocalKeyWaiting(DoorContext& door);
// Ends the program as a key wait does that finds the carrier gone: the
// message on both screens, exit code 0.
[[noreturn]] void EndForLostCarrier(DoorContext& door);
// A pause of the door's own pacing (the rules' countdown) after which the
// carrier is looked at, so a hang-up during the pause ends the door as a
// key wait would.
void PauseWatchingCarrier(DoorContext& door, uint32_t milliseconds);
// The session watch of one pass of a wait of the port driver for the line
// (CTS, the caller's XON, room to send), as a key wait watches: the carrier
// and the idle time-out end the program, and so does the time limit where
// the line holds the door (the caller's XOFF, or a wait of 30 seconds) but
// not while it is merely busy; the sysop's keys are taken (see
// TakeLocalKeysWhileSending), and one starts the idle count over.
void WatchSendWait(DoorContext& door, SendWait& wait);
// The idle pass of a key wait: sends what is buffered for the line, then
// blocks until a local key, bytes from the line, or the clock's next second,
// so the checks that count whole seconds look again the very second they
// change.
void WaitForKeyOrNextSecond(DoorContext& door);

inline constexpr char kCarrierLostMessage[] = "Loss of Carrier Detected!  Returning to BBS!";
inline constexpr char kIdleMessage[] = "Keyboard input time has expired!";
inline constexpr char kTimeUpMessage[] = "Sorry, your time has expired!";

}  // namespace door
