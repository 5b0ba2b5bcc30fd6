#pragma once
// The local ANSI interpreter: renders the door's output stream on the local
// text screen, one character at a time, inside the door window.

#include <array>
#include <cstdint>
#include <string_view>

namespace host {
class TextScreen;
}

namespace door {

// How far the escape sequence being collected has come: nothing pending,
// ESC, ESC "[", or ESC "[" with parameters (digits and ";") after it.
enum class AnsiPhase : uint8_t { kPlain, kEscape, kBracket, kParameters };

// The parameters of the pending sequence. With the ESC and "[" before them
// the pending sequence is a short string of at most 255 characters, so at
// most 253 are kept; later ones are lost.
struct AnsiParameters {
  static constexpr uint8_t kCapacity = 253;
  std::array<char, kCapacity> text{};
  uint8_t length = 0;

  std::string_view View() const { return {text.data(), length}; }
  bool operator==(const AnsiParameters& other) const { return View() == other.View(); }
};

struct LocalAnsiState {
  AnsiPhase Phase = AnsiPhase::kPlain;
  AnsiParameters Parameters;
  int16_t SavedColumn = 1;
  int16_t SavedRow = 1;

  bool InSequence() const { return Phase != AnsiPhase::kPlain; }
};

// One character of the door's output stream on the screen, with the
// interpreter's state carried from the last one.
void LocalPutChar(host::TextScreen& screen, LocalAnsiState& state, uint8_t character);
// LocalPutChar for each character of the text; outside a sequence, a run of
// characters that the screen draws as they are goes to it in one piece.
void LocalPutText(host::TextScreen& screen, LocalAnsiState& state, std::string_view text);

}  // namespace door
