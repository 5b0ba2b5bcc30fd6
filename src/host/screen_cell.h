#pragma once
// One cell of the PC text screen: a CP437 character and its attribute.

#include <cstdint>

namespace host {

struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
  bool operator==(const Cell&) const = default;
};

}  // namespace host
