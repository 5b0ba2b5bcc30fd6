#pragma once
// Boxes drawn with the CP437 line characters, a line at a time.

#include <string>

namespace shared {

struct BoxStyle {
  char topLeft;
  char topRight;
  char bottomLeft;
  char bottomRight;
  char horizontal;
  char vertical;
};

// Double lines all round.
inline constexpr BoxStyle kDoubleBox{'\xC9', '\xBB', '\xC8', '\xBC', '\xCD', '\xBA'};
// Double sides, single top and bottom.
inline constexpr BoxStyle kDoubleSidedBox{'\xD6', '\xB7', '\xD3', '\xBD', '\xC4', '\xBA'};

// The box's lines, `inside` characters between its two edges.
inline std::string BoxTop(const BoxStyle& box, int inside) {
  return box.topLeft + std::string(inside, box.horizontal) + box.topRight;
}
inline std::string BoxSide(const BoxStyle& box, int inside) {
  return box.vertical + std::string(inside, ' ') + box.vertical;
}
inline std::string BoxBottom(const BoxStyle& box, int inside) {
  return box.bottomLeft + std::string(inside, box.horizontal) + box.bottomRight;
}

}  // namespace shared
