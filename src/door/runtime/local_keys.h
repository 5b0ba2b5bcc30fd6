#pragma once
// The sysop keys: one local key, with the two-code keys acted on.

#include <cstdint>

namespace door {

struct DoorContext;

inline constexpr uint8_t kScanAltD = 0x20;
inline constexpr uint8_t kScanF6 = 0x40;
inline constexpr uint8_t kScanF7 = 0x41;
inline constexpr uint8_t kScanF9 = 0x43;
inline constexpr uint8_t kScanF10 = 0x44;
inline constexpr uint8_t kScanHome = 0x47;

// The key's character, or 0 after a two-code key (acted on if it is one of
// the sysop keys). Keys put aside while output waited come first.
uint8_t ReadLocalKey(DoorContext& door);

// While output waits for the line: takes every key typed on the keyboard.
// The sysop keys that need nothing of the caller's screen act at once: F9
// ends the program, F6 and F7 change the time, Home the status line. The
// rest - typing, chat, the shell - is put aside for the next key read, as
// the caller's screen cannot be written meanwhile. True when a key came.
bool TakeLocalKeysWhileSending(DoorContext& door);

}  // namespace door
