#pragma once
// Keys as the terminal delivers them (through ncurses) turned into PC keys:
// an ordinary key gives its character; a function, cursor or Alt key gives
// 0 and then its PC scan code. Terminals send Alt-letter as ESC followed by
// the letter, so an ESC waits for the key that arrived with it; when none
// did (Flush), it is a lone Esc, 27.

#include <cstdint>
#include <vector>

namespace host {

struct TerminalKey {
  // True: `value` is an ncurses KEY_* code; false: a character (Unicode).
  bool isKeyCode = false;
  uint32_t value = 0;
};

class KeyDecoder {
 public:
  // Appends the PC codes that this key completes to *out.
  void Feed(TerminalKey key, std::vector<uint8_t>* out);
  // The terminal has nothing more for now: an ESC still waiting is Esc.
  void Flush(std::vector<uint8_t>* out);
  bool EscapeWaiting() const { return escapeWaiting_; }

 private:
  bool escapeWaiting_ = false;
};

// PC scan code of a key code on its own (0: none), of Alt with a character
// or key code (0: none), and the character code of a plain character
// (-1: none in code page 437).
uint8_t ScanCodeOfKey(uint32_t keyCode);
uint8_t AltScanCode(TerminalKey key);
int CharacterCode(uint32_t character);

}  // namespace host
