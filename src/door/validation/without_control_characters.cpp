/*
 * Copies a text byte by byte, dropping the control codes and keeping the rest in order.
 */
#include "door/validation/without_control_characters.h"

namespace door {

std::string WithoutControlCharacters(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    // Compared as unsigned: where char is signed, byte 0x82 would be negative, count as below 32
    // and be dropped.
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) continue;
    kept.push_back(c);
  }
  return kept;
}

}  // namespace door
