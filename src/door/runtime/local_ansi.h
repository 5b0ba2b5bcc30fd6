#pragma once
// The local ANSI interpreter: renders the door's output stream on the local
// text screen, one character at a time, inside the door window.

#include <cstdint>
#include <string>
#include <string_view>

namespace host {
class TextScreen;
}

namespace door {

struct LocalAnsiState {
  std::string PendingEscape;
  int16_t SavedColumn = 1;
  int16_t SavedRow = 1;
};

// One character of the door's output stream on the screen, with the
// interpreter's state carried from the last one.
void LocalPutChar(host::TextScreen& screen, LocalAnsiState& state, uint8_t character);
// LocalPutChar for each character of the text; outside a sequence, a run of
// characters that the screen draws as they are goes to it in one piece.
void LocalPutText(host::TextScreen& screen, LocalAnsiState& state, std::string_view text);

}  // namespace door
