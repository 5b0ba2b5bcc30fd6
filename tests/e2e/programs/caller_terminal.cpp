// The caller's terminal of the end-to-end tests: libvterm, an xterm-like
// emulator, 80 x 25, reading UTF-8. The test feeds it what the door sent and
// relays what the terminal answers (cursor-position reports) back to the
// door. A terminal with a PC font is the same emulator fed the door's bytes
// after the test has mapped them to their PC glyphs.
//
// Commands on standard input, one per line; each is answered on standard
// output and the answer ends with a line "ok":
//   feed HEX   the bytes go into the terminal; each answer the terminal
//              gives comes back as a line "reply HEX"
//   screen     25 lines "cells" + 80 times " HEX" (the character of each
//              cell as a hexadecimal code point, 0 when empty), 25 lines "colour <80 hex digits>" (the foreground
//              colour 0-7 of each cell, plus 8 when bold; "." for the
//              terminal's default) and a line "cursor ROW COLUMN" (from 1)

#include <vterm.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

std::string ToHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 15]);
  }
  return hex;
}

char ColourDigit(const VTermScreenCell& cell) {
  if (!VTERM_COLOR_IS_INDEXED(&cell.fg) || cell.fg.indexed.idx > 7) return '.';
  const int colour = cell.fg.indexed.idx + (cell.attrs.bold ? 8 : 0);
  return "0123456789abcdef"[colour];
}

void PrintScreen(VTermScreen* screen, VTermState* state) {
  std::string colours[kRows];
  for (int row = 0; row < kRows; ++row) {
    std::cout << "cells";
    for (int column = 0; column < kColumns; ++column) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
      const uint32_t character = cell.chars[0] == static_cast<uint32_t>(-1) ? 0 : cell.chars[0];
      std::cout << " " << std::hex << character << std::dec;
      colours[row].push_back(ColourDigit(cell));
    }
    std::cout << "\n";
  }
  for (const std::string& line : colours) std::cout << "colour " << line << "\n";
  VTermPos cursor;
  vterm_state_get_cursorpos(state, &cursor);
  std::cout << "cursor " << cursor.row + 1 << " " << cursor.col + 1 << "\n";
}

}  // namespace

int main() {
  VTerm* terminal = vterm_new(kRows, kColumns);
  vterm_set_utf8(terminal, 1);
  VTermScreen* screen = vterm_obtain_screen(terminal);
  vterm_screen_reset(screen, 1);
  VTermState* state = vterm_obtain_state(terminal);

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.rfind("feed ", 0) == 0) {
      const std::string bytes = FromHex(line.substr(5));
      vterm_input_write(terminal, bytes.data(), bytes.size());
      char answer[4096];
      const size_t length = vterm_output_read(terminal, answer, sizeof answer);
      if (length > 0) std::cout << "reply " << ToHex(std::string(answer, length)) << "\n";
    } else if (line == "screen") {
      PrintScreen(screen, state);
    } else {
      std::cout << "error unknown command\n";
    }
    std::cout << "ok" << std::endl;
  }
  vterm_free(terminal);
  return 0;
}
