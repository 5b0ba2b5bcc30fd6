/*
 * Copies a text without CR, LF and character 26; other control codes, such as ESC and tab, are
 * kept.
 */
#include "door/validation/without_line_breaks.h"

namespace door {

std::string WithoutLineBreaks(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == '\x1A') continue;
    kept.push_back(c);
  }
  return kept;
}

}  // namespace door
