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
// the sysop keys).
uint8_t ReadLocalKey(DoorContext& door);

}  // namespace door
