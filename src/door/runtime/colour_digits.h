#pragma once
// The ANSI colour digits of the eight PC colours: "3n" and "4n" take
// kColourDigitTable[colour]. The table swaps blue and red, cyan and brown.

#include <cstdint>

namespace door {

inline constexpr uint8_t kColourDigitTable[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace door
