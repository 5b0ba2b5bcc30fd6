#pragma once
// What a terminal's key sequences mean as PC keys. Terminals send a function
// or cursor key as an escape sequence, and not all in one way: VT220
// `ESC [ n ~`, xterm `ESC [ H` or, in application mode, `ESC O H`, rxvt
// `ESC [ 7 ~` and `ESC [ 7 ^` for Ctrl, the Linux console `ESC [ [ A` for
// F1, xterm's modifier parameter `ESC [ 1 ; 5 A` for Ctrl-Up. Alt with a key
// comes as ESC and the key. This file knows those encodings; the key reader
// (key_reader.h) cuts the byte stream into sequences and times the lone Esc.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace host {

// One PC key: an ordinary key gives its character; a function, cursor or Alt
// key gives character 0 and then its scan code.
struct PcKey {
  uint8_t character = 0;
  uint8_t scanCode = 0;

  static PcKey Character(uint8_t code) { return {code, 0}; }
  static PcKey Scan(uint8_t code) { return {0, code}; }
  bool operator==(const PcKey&) const = default;
};

// Appends the key's codes: its character, or 0 and the scan code.
void AppendPcKey(PcKey key, std::vector<uint8_t>* codes);

// How far the bytes held since an ESC go towards one key.
enum class SequenceState {
  kIncomplete,  // a sequence has begun and wants more bytes
  kComplete,    // the bytes are one whole sequence
  kBroken,      // the last byte cannot belong to the sequence before it
};
SequenceState KeySequenceState(std::string_view sequence);
// The byte that ends a sequence after its parameters: "@" to "~".
bool IsFinalByte(char c);

// The key of one complete sequence (starting with ESC, KeySequenceState
// kComplete), or of ESC and one character (Alt with that character; ESC [
// and ESC O left alone by the terminal are Alt-[ and Alt-O). Empty for a key
// the PC keyboard does not have and for any sequence not known here: such a
// sequence is dropped whole.
std::optional<PcKey> DecodeKeySequence(std::string_view sequence);

// The key of a typed character, by its code page 437 code: the code itself,
// but Backspace (DEL) is 8 and Ctrl-@ (NUL) the PC's Ctrl-2, 0 and 03h.
PcKey TypedCharacterKey(uint8_t code);

// The terminfo capabilities of the keys above (F1-F12, the cursor and
// editing keys, Shift-Tab, the keypad's Enter) and their PC keys, for the
// terminal's own sequences. Keypad digits and F13 up are left out: terminals
// differ too much in what those names stand for.
struct KeyCapability {
  const char* name;
  PcKey key;
};
std::span<const KeyCapability> TerminfoKeyCapabilities();

// The PC scan code of Alt with a character of the main keyboard (letters
// either case, digits, punctuation); 0 when there is none.
uint8_t AltScanCode(char character);

}  // namespace host
