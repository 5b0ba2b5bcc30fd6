/*
 * Generates repeatable test output for the door and the terminal emulators it is measured against.
 * Each Make function starts a fresh Random, appends whole pieces through the Add functions until
 * the requested size is reached, then cuts the surplus. The Add functions share that one
 * generator, so adding, removing or reordering a draw changes all the bytes that follow it.
 */
#include "door_stream.h"

#include <cstdint>

namespace bench {

namespace {

// xorshift32: the same stream on every machine and every run.
class Random {
 public:
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

 private:
  // The seed must not be zero: the shifts and XORs would then yield zero forever.
  uint32_t state_ = 2463534242u;
};

const char* const kWords[] = {"the",     "caller", "door",   "board",  "number", "phone",
                              "validate", "rules",  "sysop",  "time",   "left",   "menu",
                              "press",   "enter",  "to",     "and",    "your",   "new",
                              "access",  "level",  "minutes", "of",    "a",      "is"};

// The longest form, with blink and bright both drawn, takes 14 bytes; AddArtLine's length limit
// depends on this.
void AddColour(std::string& out, Random& random) {
  // The door's own form first (reset, blink, bright, foreground,
  // background), then the shorter forms art editors write.
  switch (random.Below(3)) {
    case 0:
      out += "\x1b[0";
      if (random.Below(8) == 0) out += ";5";
      if (random.Below(2) == 0) out += ";1";
      out += ";3" + std::to_string(random.Below(8));
      out += ";4" + std::to_string(random.Below(8)) + "m";
      return;
    case 1: out += "\x1b[1;3" + std::to_string(random.Below(8)) + "m"; return;
    default: out += "\x1b[3" + std::to_string(random.Below(8)) + "m"; return;
  }
}

// Appends random words until the next one does not fit, so the text takes at most `width` columns
// before its CR LF. With width 60, at column 51 an eight-letter word still fits (51 + 8 + 1 = 60);
// at column 52 it ends the line. The width must be at least 9 for the longest word to fit on an
// empty line.
void AddWords(std::string& out, Random& random, int width) {
  int column = 0;
  for (;;) {
    const char* word = kWords[random.Below(sizeof kWords / sizeof kWords[0])];
    const int length = static_cast<int>(std::char_traits<char>::length(word));
    if (column + length + 1 > width) break;
    if (column) out += ' ';
    out += word;
    column += length + (column ? 1 : 0);
  }
  out += "\r\n";
}

void AddMenu(std::string& out, Random& random) {
  out += "\x1b[2J";
  for (int line = 0; line < 12; ++line) {
    AddColour(out, random);
    out += " (";
    out += static_cast<char>('A' + line);
    out += ") ";
    AddColour(out, random);
    // The label takes 5 columns and the words at most 69, so a menu line stays within 80 columns.
    AddWords(out, random, 40 + random.Below(30));
  }
  AddColour(out, random);
  out += "\r\nSelect: ";
}

void AddArt(std::string& out, Random& random) {
  static const uint8_t kBlocks[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF, 0xDD, 0xDE,
                                    0xC4, 0xCD, 0xBA, 0xC9, 0xBB, ' ',  ' ',  ' '};
  out += "\x1b[2J";
  for (int row = 1; row <= 22; ++row) {
    out += "\x1b[" + std::to_string(row) + ";1H";
    int column = 1;
    while (column < 80) {
      if (random.Below(6) == 0) {
        // A gap may carry column past the edge, say from 78 to 84; that just ends the row, since
        // the next one is positioned absolutely. Blocks stop at column 79, so the row does not
        // wrap.
        const int gap = 1 + random.Below(6);
        out += "\x1b[" + std::to_string(gap) + "C";
        column += gap;
        continue;
      }
      AddColour(out, random);
      const int run = 1 + random.Below(8);
      for (int i = 0; i < run && column < 80; ++i, ++column)
        out += static_cast<char>(kBlocks[random.Below(sizeof kBlocks)]);
    }
  }
}

void AddStatus(std::string& out, Random& random) {
  out += "\x1b[s\x1b[1;60H";
  AddColour(out, random);
  out += "Time left: " + std::to_string(random.Below(60)) + "\x1b[K\x1b[u";
  // These moves follow the cursor restore, so the next piece starts a little away from the saved
  // position.
  if (random.Below(2)) out += "\x1b[" + std::to_string(1 + random.Below(3)) + "A";
  if (random.Below(2)) out += "\x1b[" + std::to_string(1 + random.Below(3)) + "B";
  if (random.Below(2)) out += "\x1b[" + std::to_string(1 + random.Below(9)) + "D";
}

void AddText(std::string& out, Random& random, int lines) {
  AddColour(out, random);
  for (int line = 0; line < lines; ++line) {
    if (random.Below(10) == 0) out += '\t';
    AddWords(out, random, 60 + random.Below(19));
  }
}

// One row of block art for a display file: colour runs to column 79, no
// cursor positioning (a display file is shown line by line).
void AddArtLine(std::string& out, Random& random) {
  static const uint8_t kBlocks[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF, 0xDD, 0xDE,
                                    0xC4, 0xCD, 0xBA, 0xC9, 0xBB, ' ',  ' ',  ' '};
  // Bytes written plus columns left is the length the line would have without further colours. It
  // starts at 79, blocks leave it unchanged, and a colour adds at most 14 while it is below 230.
  // The worst case is therefore 229 + 14 = 243 bytes, or 245 with the CR LF.
  const size_t start = out.size();
  int column = 1;
  while (column < 80) {
    // 79 blocks and colour codes of at most 16 bytes stay below 255.
    if (out.size() - start + (80 - column) < 230) AddColour(out, random);
    const int run = 3 + random.Below(8);
    for (int i = 0; i < run && column < 80; ++i, ++column)
      out += static_cast<char>(kBlocks[random.Below(sizeof kBlocks)]);
  }
  out += "\r\n";
}

}  // namespace

std::string MakeDisplayFile(size_t size) {
  Random random;
  std::string out;
  out.reserve(size + 8192);
  while (out.size() < size) {
    for (int row = 0; row < 22; ++row) AddArtLine(out, random);
    AddText(out, random, 20 + random.Below(30));
  }
  // The end falls on a line end, so every line is whole.
  out.resize(size);
  // A cut between CR and LF leaves a lone CR, which is not matched, so that line goes too. A size
  // too small for one whole line gives an empty string.
  const size_t lineEnd = out.rfind("\r\n");
  out.resize(lineEnd == std::string::npos ? 0 : lineEnd + 2);
  return out;
}

std::string MakeDoorStream(size_t size) {
  Random random;
  std::string out;
  out.reserve(size + 8192);
  while (out.size() < size) {
    AddMenu(out, random);
    AddStatus(out, random);
    AddArt(out, random);
    AddStatus(out, random);
    AddText(out, random, 30 + random.Below(30));
  }
  // The cut may fall inside a line or an escape sequence.
  out.resize(size);
  return out;
}

std::string MakeDoorText(size_t size) {
  Random random;
  std::string out;
  // The loop overshoots by less than one line of at most 80 bytes, so 128 spare bytes avoid a
  // reallocation.
  out.reserve(size + 128);
  while (out.size() < size) AddWords(out, random, 60 + random.Below(19));
  out.resize(size);
  return out;
}

}  // namespace bench
