/*
 * Checks the mapping from CP437 bytes to Unicode and back, and of whole strings to UTF-8. A table
 * pins chosen glyphs, a loop shows that no two codes from 1 up share a glyph, and a round trip
 * over the upper half ties the two directions together.
 */
#include "host/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct GlyphCase {
  uint8_t code;
  char32_t glyph;
};

TEST(Cp437Test, GlyphsOfControlBoxAndShadeCodes) {
  const GlyphCase cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x07, U'\u2022'},
      {0x08, U'\u25D8'}, {0x0A, U'\u25D9'}, {0x0D, U'\u266A'}, {0x10, U'\u25BA'},
      {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {0x20, U' '},      {0x41, U'A'},
      {0x7E, U'~'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0xB0, U'\u2591'},
      {0xB1, U'\u2592'}, {0xB2, U'\u2593'}, {0xB3, U'\u2502'}, {0xBA, U'\u2551'},
      {0xBB, U'\u2557'}, {0xBC, U'\u255D'}, {0xC8, U'\u255A'}, {0xC9, U'\u2554'},
      {0xCD, U'\u2550'}, {0xC4, U'\u2500'}, {0xDA, U'\u250C'}, {0xDB, U'\u2588'},
      {0xDC, U'\u2584'}, {0xDF, U'\u2580'}, {0xE1, U'\u00DF'}, {0xFE, U'\u25A0'},
      {0xFF, U'\u00A0'},
  };
  for (const GlyphCase& c : cases)
    EXPECT_EQ(host::Cp437ToUnicode(c.code), c.glyph) << "code " << int(c.code);
}

TEST(Cp437Test, EveryCodeButZeroHasItsOwnGlyph) {
  std::set<char32_t> seen;
  // Code 0 is left out because it shows as a space, the same glyph as 0x20.
  for (int code = 1; code < 256; ++code)
    EXPECT_TRUE(seen.insert(host::Cp437ToUnicode(static_cast<uint8_t>(code))).second)
        << "code " << code;
}

TEST(Cp437Test, TypedCharactersMapBackToTheirCodes) {
  // The round trip starts at 0x80, since low codes such as 1 become drawn glyphs that do not map
  // back.
  for (int code = 0x80; code < 256; ++code)
    EXPECT_EQ(host::UnicodeToCp437(host::Cp437ToUnicode(static_cast<uint8_t>(code))), code);
  EXPECT_EQ(host::UnicodeToCp437(U'a'), 'a');
  EXPECT_EQ(host::UnicodeToCp437(27), 27);       // control characters are themselves
  EXPECT_EQ(host::UnicodeToCp437(U'\u263A'), std::nullopt);  // a control glyph is not typed
  EXPECT_EQ(host::UnicodeToCp437(U'\u20AC'), std::nullopt);  // no euro sign in CP437
}

TEST(Cp437Test, TextAsUtf8) {
  EXPECT_EQ(host::Cp437ToUtf8("\xFE Port \xC9\xCD\xBB\xB1"),
            "\u25A0 Port \u2554\u2550\u2557\u2592");
  // The explicit length 2 keeps the leading zero byte, where a plain C string would already end.
  EXPECT_EQ(host::Cp437ToUtf8(std::string_view("\x00\x01", 2)), " \u263A");
  EXPECT_EQ(host::Cp437ToUtf8(""), "");
}

}  // namespace
