#include "host/key_decoder.h"

#include <curses.h>

#include <cctype>
#include <string_view>

#include "host/cp437.h"

namespace host {

namespace {

constexpr uint8_t kEscape = 27;

// Alt-letter scan codes follow the rows of the PC keyboard.
constexpr std::string_view kLetterRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
constexpr uint8_t kLetterRowStarts[] = {0x10, 0x1E, 0x2C};

void EmitCharacter(uint32_t character, std::vector<uint8_t>* out) {
  if (character == 0) {
    // Ctrl-@ (Ctrl-Space on most terminals): a lone 0 would read as the
    // start of a two-code key, so it is the PC's Ctrl-2, 0 and 03h.
    out->push_back(0);
    out->push_back(0x03);
    return;
  }
  const int code = CharacterCode(character);
  if (code >= 0) out->push_back(static_cast<uint8_t>(code));
}

void EmitKeyCode(uint32_t keyCode, std::vector<uint8_t>* out) {
  if (keyCode == KEY_ENTER) {
    out->push_back(13);
  } else if (keyCode == KEY_BACKSPACE) {
    out->push_back(8);
  } else if (const uint8_t scan = ScanCodeOfKey(keyCode); scan != 0) {
    out->push_back(0);
    out->push_back(scan);
  }
}

void EmitPlain(TerminalKey key, std::vector<uint8_t>* out) {
  if (key.isKeyCode) {
    EmitKeyCode(key.value, out);
  } else {
    EmitCharacter(key.value, out);
  }
}

}  // namespace

uint8_t ScanCodeOfKey(uint32_t keyCode) {
  const uint32_t f1 = KEY_F(1);
  if (keyCode >= f1 && keyCode <= f1 + 59) {
    const uint32_t n = keyCode - f1 + 1;  // ncurses F1-F60
    if (n <= 10) return static_cast<uint8_t>(0x3B + n - 1);
    if (n == 11) return 0x85;
    if (n == 12) return 0x86;
    // xterm-style terminals number Shift-F1 F13, Ctrl-F1 F25, Alt-F1 F49.
    if (n >= 13 && n <= 22) return static_cast<uint8_t>(0x54 + n - 13);
    if (n >= 25 && n <= 34) return static_cast<uint8_t>(0x5E + n - 25);
    if (n >= 49 && n <= 58) return static_cast<uint8_t>(0x68 + n - 49);
    return 0;
  }
  switch (keyCode) {
    case KEY_HOME:
    case KEY_A1:
    case KEY_FIND:
      return 0x47;
    case KEY_UP:
      return 0x48;
    case KEY_PPAGE:
    case KEY_A3:
      return 0x49;
    case KEY_LEFT:
      return 0x4B;
    case KEY_B2:
      return 0x4C;
    case KEY_RIGHT:
      return 0x4D;
    case KEY_END:
    case KEY_C1:
    case KEY_SELECT:
      return 0x4F;
    case KEY_DOWN:
      return 0x50;
    case KEY_NPAGE:
    case KEY_C3:
      return 0x51;
    case KEY_IC:
      return 0x52;
    case KEY_DC:
      return 0x53;
    case KEY_BTAB:
      return 0x0F;
    default:
      return 0;
  }
}

uint8_t AltScanCode(TerminalKey key) {
  if (key.isKeyCode) {
    // Alt-F1 to Alt-F10 from terminals that prefix the key with ESC.
    const uint32_t f1 = KEY_F(1);
    if (key.value >= f1 && key.value < f1 + 10) return static_cast<uint8_t>(0x68 + key.value - f1);
    return 0;
  }
  const uint32_t c = key.value;
  if (c >= 0x80) return 0;
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (size_t row = 0; row < 3; ++row)
    if (const size_t at = kLetterRows[row].find(lower); at != std::string_view::npos)
      return static_cast<uint8_t>(kLetterRowStarts[row] + at);
  if (c >= '1' && c <= '9') return static_cast<uint8_t>(0x78 + (c - '1'));
  if (c == '0') return 0x81;
  if (c == '-') return 0x82;
  if (c == '=') return 0x83;
  return 0;
}

int CharacterCode(uint32_t character) {
  if (character == 127) return 8;  // the Backspace key of most terminals
  const std::optional<uint8_t> code = UnicodeToCp437(character);
  return code ? *code : -1;
}

void KeyDecoder::Feed(TerminalKey key, std::vector<uint8_t>* out) {
  if (escapeWaiting_) {
    escapeWaiting_ = false;
    if (const uint8_t scan = AltScanCode(key); scan != 0) {
      out->push_back(0);
      out->push_back(scan);
      return;
    }
    out->push_back(kEscape);
  }
  if (!key.isKeyCode && key.value == kEscape) {
    escapeWaiting_ = true;
    return;
  }
  EmitPlain(key, out);
}

void KeyDecoder::Flush(std::vector<uint8_t>* out) {
  if (!escapeWaiting_) return;
  escapeWaiting_ = false;
  out->push_back(kEscape);
}

}  // namespace host
