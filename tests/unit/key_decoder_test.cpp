#include "host/key_decoder.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using Codes = std::vector<uint8_t>;

host::TerminalKey Char(uint32_t c) { return {false, c}; }
host::TerminalKey Code(uint32_t k) { return {true, k}; }

Codes Decode(const std::vector<host::TerminalKey>& keys) {
  host::KeyDecoder decoder;
  Codes out;
  for (const host::TerminalKey& key : keys) decoder.Feed(key, &out);
  decoder.Flush(&out);
  return out;
}

struct KeyCase {
  const char* name;
  std::vector<host::TerminalKey> keys;
  Codes codes;
};

TEST(KeyDecoderTest, TerminalKeysAsPcKeys) {
  const KeyCase cases[] = {
      {"letter", {Char('a')}, {'a'}},
      {"capital", {Char('Z')}, {'Z'}},
      {"Enter", {Char(13)}, {13}},
      {"keypad Enter", {Code(KEY_ENTER)}, {13}},
      {"Backspace key code", {Code(KEY_BACKSPACE)}, {8}},
      {"Backspace as DEL", {Char(127)}, {8}},
      {"Ctrl-H", {Char(8)}, {8}},
      {"Tab", {Char(9)}, {9}},
      {"Ctrl-@ is the PC's Ctrl-2", {Char(0)}, {0, 0x03}},
      {"typed CP437 letter", {Char(U'\u00E9')}, {0x82}},
      {"character without CP437 code", {Char(U'\u20AC')}, {}},
      {"F1", {Code(KEY_F(1))}, {0, 0x3B}},
      {"F6", {Code(KEY_F(6))}, {0, 0x40}},
      {"F7", {Code(KEY_F(7))}, {0, 0x41}},
      {"F9", {Code(KEY_F(9))}, {0, 0x43}},
      {"F10", {Code(KEY_F(10))}, {0, 0x44}},
      {"F11", {Code(KEY_F(11))}, {0, 0x85}},
      {"F12", {Code(KEY_F(12))}, {0, 0x86}},
      {"Shift-F1", {Code(KEY_F(13))}, {0, 0x54}},
      {"Ctrl-F10", {Code(KEY_F(34))}, {0, 0x67}},
      {"Alt-F1 key code", {Code(KEY_F(49))}, {0, 0x68}},
      {"F24 has no PC key", {Code(KEY_F(24))}, {}},
      {"Home", {Code(KEY_HOME)}, {0, 0x47}},
      {"Up", {Code(KEY_UP)}, {0, 0x48}},
      {"PgUp", {Code(KEY_PPAGE)}, {0, 0x49}},
      {"Left", {Code(KEY_LEFT)}, {0, 0x4B}},
      {"Right", {Code(KEY_RIGHT)}, {0, 0x4D}},
      {"End", {Code(KEY_END)}, {0, 0x4F}},
      {"Down", {Code(KEY_DOWN)}, {0, 0x50}},
      {"PgDn", {Code(KEY_NPAGE)}, {0, 0x51}},
      {"Ins", {Code(KEY_IC)}, {0, 0x52}},
      {"Del", {Code(KEY_DC)}, {0, 0x53}},
      {"Shift-Tab", {Code(KEY_BTAB)}, {0, 0x0F}},
      {"resize is no key", {Code(KEY_RESIZE)}, {}},
      {"lone Esc", {Char(27)}, {27}},
      {"Alt-D", {Char(27), Char('d')}, {0, 0x20}},
      {"Alt-D with Shift", {Char(27), Char('D')}, {0, 0x20}},
      {"Alt-Q", {Char(27), Char('q')}, {0, 0x10}},
      {"Alt-P", {Char(27), Char('p')}, {0, 0x19}},
      {"Alt-A", {Char(27), Char('a')}, {0, 0x1E}},
      {"Alt-L", {Char(27), Char('l')}, {0, 0x26}},
      {"Alt-Z", {Char(27), Char('z')}, {0, 0x2C}},
      {"Alt-M", {Char(27), Char('m')}, {0, 0x32}},
      {"Alt-1", {Char(27), Char('1')}, {0, 0x78}},
      {"Alt-0", {Char(27), Char('0')}, {0, 0x81}},
      {"Alt-F1 as ESC and F1", {Char(27), Code(KEY_F(1))}, {0, 0x68}},
      {"Esc Esc", {Char(27), Char(27)}, {27, 27}},
      {"Esc then a character without Alt code", {Char(27), Char('[')}, {27, '['}},
      {"Esc then Enter", {Char(27), Char(13)}, {27, 13}},
      {"Esc then a cursor key", {Char(27), Code(KEY_UP)}, {27, 0, 0x48}},
      {"Esc then a key without PC code", {Char(27), Code(KEY_RESIZE)}, {27}},
      {"letters after Alt are plain", {Char(27), Char('d'), Char('d')}, {0, 0x20, 'd'}},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(Decode(c.keys), c.codes) << c.name;
}

TEST(KeyDecoderTest, EscWaitsOnlyUntilFlush) {
  host::KeyDecoder decoder;
  Codes out;
  decoder.Feed(Char(27), &out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(decoder.EscapeWaiting());
  decoder.Flush(&out);
  EXPECT_EQ(out, Codes{27});
  EXPECT_FALSE(decoder.EscapeWaiting());
  // A letter after the flush is a letter, not Alt.
  decoder.Feed(Char('d'), &out);
  EXPECT_EQ(out, (Codes{27, 'd'}));
  decoder.Flush(&out);
  EXPECT_EQ(out, (Codes{27, 'd'}));
}

TEST(KeyDecoderTest, EveryInputGivesWellFormedCodes) {
  // Whatever arrives, two-code keys are always complete pairs of 0 and a
  // non-zero scan code, so a reader never waits for a scan code forever.
  for (uint32_t value = 0; value < 0x3000; ++value) {
    for (bool isKeyCode : {false, true}) {
      for (bool afterEsc : {false, true}) {
        std::vector<host::TerminalKey> keys;
        if (afterEsc) keys.push_back(Char(27));
        keys.push_back({isKeyCode, value});
        const Codes codes = Decode(keys);
        for (size_t i = 0; i < codes.size(); ++i) {
          if (codes[i] != 0) continue;
          ASSERT_LT(i + 1, codes.size()) << value;
          EXPECT_NE(codes[i + 1], 0) << value;
          ++i;
        }
      }
    }
  }
}

}  // namespace
