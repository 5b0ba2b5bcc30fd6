/*
 * Sends byte streams through the door's local ANSI rendering onto a text screen in memory and
 * checks the cursor, colour attribute and cells that result. A table of streams covers plain
 * characters, the states of an escape sequence and odd parameter numbers. Each case gets a fresh
 * screen and a fresh state object, because that object carries an unfinished sequence from one
 * character to the next. Further tests cover colour codes, split sequences and the saved cursor,
 * and the last two compare a text handed over whole with the same text given one character at a
 * time.
 */
#include "door/runtime/local_ansi.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "door/runtime/door_context.h"
#include "door/runtime/door_output.h"
#include "host/text_screen.h"
#include "support/fake_host.h"
#include "support/local_screen_checks.h"

namespace {

using namespace std::string_literals;
using host::Cell;
using host::TextScreen;

// Text expected at a whole-screen position; attribute -1 is not checked.
struct CellCheck {
  int column;
  int row;
  std::string text;
  int attribute = -1;
};

struct AnsiCase {
  const char* name;
  int startColumn;
  int startRow;
  // A PC attribute byte: foreground in bits 0-2, bright in bit 3, background in bits 4-6, blink in
  // bit 7. ANSI numbers the colours in another order: ESC [5;31m on 00h gives 84h, which is blink
  // plus PC red 4.
  uint8_t startAttribute;
  // A std::string because one case holds a NUL, and a plain literal would end there; that case
  // needs the s suffix to keep all three bytes.
  std::string input;
  int column;  // expected cursor, relative to the door window
  int row;
  uint8_t attribute;
  // May be empty when cursor and attribute tell enough. Cases that should draw nothing list the
  // dots of the prepared screen, since a stray glyph would replace one.
  std::vector<CellCheck> cells;
};

const std::string kEsc = "\x1b";
const std::string kDots(80, '.');

// The door window (rows 1-23) filled with dots in 07h, the status rows with
// S in 70h, so every clear and every stray glyph shows.
void PrepareScreen(TextScreen& screen) {
  // Opened to all 25 rows while the status rows are filled too, then narrowed below so that clears
  // and scrolls have rows 24 and 25 to spare.
  screen.SetWindow(1, 1, 80, 25);
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      screen.PutCell(column, row, row <= 23 ? Cell{'.', 0x07} : Cell{'S', 0x70});
  screen.SetWindow(1, 1, 80, 23);
}

// Reads along one row without wrapping, so a text that crosses the edge needs a check per row, as
// with the X in column 80 and the Y in column 1 of the next row.
std::string TextAt(const TextScreen& screen, int column, int row, size_t length) {
  std::string text;
  for (size_t i = 0; i < length; ++i)
    text.push_back(static_cast<char>(screen.CellAt(column + static_cast<int>(i), row).character));
  return text;
}

// Numbers lose their high bits in two steps. A parameter is taken in 16 bits, so 65538 - 65536 =
// 2, and a position then keeps its low 8 bits, so 257 acts as 1 and 5 - 10 = -5 as 251. A target
// outside the window leaves the cursor alone instead of stopping at the edge: 20 + 99 = 119 stays
// on row 20. In the two length cases, 253 zeros push the 1 past the limit and only the reset
// remains (17h to 07h), while after 251 zeros the 1 still counts and gives 0Fh.
const std::vector<AnsiCase> kCases = {
    // Plain characters.
    {"plain text in the current attribute", 1, 1, 0x1E, "ab", 3, 1, 0x1E, {{1, 1, "ab.", -1}, {1, 1, "a", 0x1E}}},
    {"NUL is ignored", 1, 1, 0x07, "a\0b"s, 3, 1, 0x07, {{1, 1, "ab."}}},
    {"CR and LF", 5, 3, 0x07, "\r\nx", 2, 4, 0x07, {{1, 4, "x."}}},
    {"wrap at column 80 and scroll inside rows 1-23", 80, 23, 0x07, "XY", 2, 23, 0x07,
     {{80, 22, "X"}, {1, 23, "Y "}, {1, 24, "SS"}}},
    {"BS in column 1 does nothing", 1, 2, 0x07, "\b", 1, 2, 0x07, {{1, 2, ".."}}},
    {"BS in column 5 blanks column 4", 5, 2, 0x07, "\b", 4, 2, 0x07, {{3, 2, ". ."}}},
    {"DEL erases like BS", 5, 2, 0x07, "\x7f", 4, 2, 0x07, {{3, 2, ". ."}}},
    {"TAB in column 1 goes to column 9", 1, 1, 0x07, "\t", 9, 1, 0x07, {{1, 1, "        ."}}},
    {"TAB in column 8 writes one blank", 8, 1, 0x07, "\t", 9, 1, 0x07, {{7, 1, ". ."}}},
    {"TAB in column 73 fills the row and wraps", 73, 1, 0x07, "\t", 1, 2, 0x07,
     {{72, 1, ".        "}, {1, 2, "."}}},
    {"TAB in column 80 wraps after one blank", 80, 1, 0x07, "\t", 1, 2, 0x07, {{79, 1, ". "}}},
    {"form feed clears the window only, in the current attribute", 9, 9, 0x1E, "\f", 1, 1, 0x1E,
     {{1, 1, std::string(80, ' '), 0x1E}, {1, 23, " ", 0x1E}, {1, 24, "S", 0x70}}},
    {"bell draws nothing", 3, 1, 0x07, "\a", 3, 1, 0x07, {{1, 1, "..."}}},

    // Escape state.
    {"ESC and a letter are both drawn", 1, 1, 0x07, kEsc + "x", 3, 1, 0x07, {{1, 1, "\x1bx."}}},
    {"ESC ESC draws the first and starts a sequence", 1, 1, 0x07, kEsc + kEsc + "[1m", 2, 1, 0x0F,
     {{1, 1, "\x1b."}}},
    {"a BS after a lone ESC goes straight to the screen", 3, 1, 0x07, kEsc + "\b", 3, 1, 0x07,
     {{1, 1, "..\x1b."}}},
    {"a TAB after a lone ESC is drawn as a glyph", 3, 1, 0x07, kEsc + "\t", 5, 1, 0x07,
     {{1, 1, "..\x1b\t."}}},

    // Bracket state.
    {"ESC [2J clears rows 1-23 only", 7, 7, 0x07, kEsc + "[2J", 1, 1, 0x07,
     {{1, 1, std::string(80, ' ')}, {1, 23, std::string(80, ' ')}, {1, 24, std::string(80, 'S'), 0x70},
      {1, 25, "S"}}},
    {"ESC [u before any ESC [s goes to column 1, row 1", 5, 5, 0x07, kEsc + "[u", 1, 1, 0x07, {}},
    {"ESC [s and ESC [u", 10, 5, 0x07, kEsc + "[s" + kEsc + "[20;3H" + kEsc + "[u", 10, 5, 0x07, {}},
    {"ESC [K clears to the end of the row", 78, 4, 0x1E, kEsc + "[K", 78, 4, 0x1E,
     {{77, 4, ".   ", -1}, {80, 4, " ", 0x1E}, {1, 5, "."}}},
    {"ESC [H homes", 9, 9, 0x07, kEsc + "[H", 1, 1, 0x07, {}},
    {"ESC [F homes", 9, 9, 0x07, kEsc + "[F", 1, 1, 0x07, {}},
    {"ESC [A B C D step one", 9, 9, 0x07, kEsc + "[A" + kEsc + "[A" + kEsc + "[B" + kEsc + "[C" + kEsc + "[C" + kEsc + "[D",
     10, 8, 0x07, {}},
    {"ESC [A on row 1 stays", 4, 1, 0x07, kEsc + "[A", 4, 1, 0x07, {}},
    {"ESC [;5H: the semicolon ends it and 5H is text", 1, 1, 0x07, kEsc + "[;5H", 3, 1, 0x07,
     {{1, 1, "5H."}}},
    {"ESC [m without a number is dropped", 1, 1, 0x1E, kEsc + "[m", 1, 1, 0x1E, {{1, 1, "."}}},
    {"a mode setting loses ESC [? and shows the rest", 1, 1, 0x07, kEsc + "[?25h", 4, 1, 0x07,
     {{1, 1, "25h."}}},
    {"ESC inside ESC [ is lost with the sequence", 1, 1, 0x07, kEsc + "[" + kEsc + "A", 2, 1, 0x07,
     {{1, 1, "A."}}},

    // Parameters state.
    {"ESC [1;33;44m", 1, 1, 0x07, kEsc + "[1;33;44m", 1, 1, 0x1E, {}},
    {"ESC [1;m resets", 1, 1, 0x1E, kEsc + "[1;m", 1, 1, 0x07, {}},
    {"unknown colour parameters change nothing", 1, 1, 0x1E, kEsc + "[2;38;48;99m", 1, 1, 0x1E, {}},
    {"blink and every foreground", 1, 1, 0x00, kEsc + "[5;31m", 1, 1, 0x84, {}},
    {"background keeps blink", 1, 1, 0x87, kEsc + "[46m", 1, 1, 0xB7, {}},
    {"ESC [5;10H", 1, 1, 0x07, kEsc + "[5;10H", 10, 5, 0x07, {}},
    {"ESC [7H goes to column 1", 9, 9, 0x07, kEsc + "[7H", 1, 7, 0x07, {}},
    {"ESC [5;H stays", 3, 3, 0x07, kEsc + "[5;H", 3, 3, 0x07, {{1, 3, "..."}}},
    {"extra position parameters are ignored", 1, 1, 0x07, kEsc + "[5;10;3H", 10, 5, 0x07, {}},
    {"ESC [row;colF positions too", 1, 1, 0x07, kEsc + "[6;2F", 2, 6, 0x07, {}},
    {"a row below the window is ignored", 4, 4, 0x07, kEsc + "[24;1H", 4, 4, 0x07, {}},
    {"position 257 acts as 1", 4, 4, 0x07, kEsc + "[3;257H", 1, 3, 0x07, {}},
    {"ESC [99B on row 20 stays", 6, 20, 0x07, kEsc + "[99B", 6, 20, 0x07, {}},
    {"ESC [3A and ESC [2C", 6, 20, 0x07, kEsc + "[3A" + kEsc + "[2C", 8, 17, 0x07, {}},
    {"ESC [5D from column 20", 20, 2, 0x07, kEsc + "[5D", 15, 2, 0x07, {}},
    {"column -5 is 251, outside", 5, 2, 0x07, kEsc + "[10D", 5, 2, 0x07, {}},
    {"row 5 - 258 is -253, low 8 bits 3", 1, 5, 0x07, kEsc + "[258A", 1, 3, 0x07, {}},
    {"ESC [0A does not move", 6, 6, 0x07, kEsc + "[0A", 6, 6, 0x07, {}},
    {"ESC [J with another number does nothing", 2, 2, 0x07, kEsc + "[0J" + kEsc + "[1J", 2, 2, 0x07,
     {{1, 1, ".."}}},
    {"numbers use 16-bit arithmetic: 65538J is 2J", 2, 2, 0x07, kEsc + "[65538J", 1, 1, 0x07,
     {{1, 1, " "}}},
    {"numbers use 16-bit arithmetic: 65537m is 1m", 1, 1, 0x07, kEsc + "[65537m", 1, 1, 0x0F, {}},
    {"the cursor position request is dropped", 3, 3, 0x07, kEsc + "[6n", 3, 3, 0x07, {{1, 3, "...."}}},
    {"numbered K, s and u do nothing", 3, 3, 0x07, kEsc + "[1K" + kEsc + "[1s" + kEsc + "[1u", 3, 3, 0x07,
     {{1, 3, "...."}}},
    {"an unknown final character does nothing", 3, 3, 0x07, kEsc + "[5z", 3, 3, 0x07, {{1, 3, "...."}}},
    {"ESC inside the parameters is lost with the sequence", 1, 1, 0x07, kEsc + "[12" + kEsc + "A", 2, 1,
     0x07, {{1, 1, "A."}}},
    {"characters beyond 255 are lost", 1, 1, 0x17, kEsc + "[" + std::string(253, '0') + ";1m", 1, 1, 0x07,
     {{1, 1, "."}}},
    {"255 characters are kept", 1, 1, 0x17, kEsc + "[" + std::string(251, '0') + ";1m", 1, 1, 0x0F, {}},
};

class LocalAnsiTable : public ::testing::TestWithParam<AnsiCase> {};

TEST_P(LocalAnsiTable, RendersTheStream) {
  const AnsiCase& c = GetParam();
  TextScreen screen;
  int bells = 0;
  screen.onBell = [&] { ++bells; };
  door::LocalAnsiState state;
  PrepareScreen(screen);
  // Cursor and attribute are set after the screen is prepared, so nothing done to the window or
  // cells can disturb the starting values.
  screen.MoveCursor(c.startColumn, c.startRow);
  screen.SetAttribute(c.startAttribute);

  for (char ch : c.input) door::LocalPutChar(screen, state, static_cast<uint8_t>(ch));

  EXPECT_EQ(screen.CursorColumn(), c.column);
  EXPECT_EQ(screen.CursorRow(), c.row);
  EXPECT_EQ(screen.Attribute(), c.attribute);
  // The input of a case must finish its last sequence. This also shows that a dropped or unknown
  // sequence lets go of the text after it.
  EXPECT_FALSE(state.InSequence());
  for (const CellCheck& check : c.cells) {
    EXPECT_EQ(TextAt(screen, check.column, check.row, check.text.size()), check.text)
        << "at column " << check.column << ", row " << check.row;
    // Only the first cell of the text has its colour checked: for 80 blanks in 1Eh that is column
    // 1. A case adds another check where the far end matters, as ESC [K does for column 80.
    if (check.attribute >= 0) {
      EXPECT_EQ(screen.CellAt(check.column, check.row).attribute, check.attribute)
          << "at column " << check.column << ", row " << check.row;
    }
  }
  // Expects one ring however many bells the input holds, so a case with two would need a count
  // here.
  EXPECT_EQ(bells, c.input.find('\a') != std::string::npos ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, LocalAnsiTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<AnsiCase>& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so the rest becomes underscores. The index in front keeps
                           // names unique when two descriptions turn into the same text: the third
                           // case is 2_CR_and_LF.
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name.push_back(std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
                           return std::to_string(info.index) + "_" + name;
                         });

TEST(LocalAnsi, EveryColourCodeComesBackAsItsAttribute) {
  TextScreen screen;
  door::LocalAnsiState state;
  for (int v = 0; v < 256; ++v) {
    // Starts with every bit wrong, such as E1h before 1Eh, so a colour code that leaves any part
    // of the attribute unset fails.
    screen.SetAttribute(static_cast<uint8_t>(v ^ 0xFF));
    for (char ch : door::AnsiColorCode(static_cast<int16_t>(v)))
      door::LocalPutChar(screen, state, static_cast<uint8_t>(ch));
    EXPECT_EQ(screen.Attribute(), v);
  }
}

TEST(LocalAnsi, ASequenceSplitAtEveryPointStillTakesEffect) {
  const std::string sequence = kEsc + "[12;34H";
  // The sequence has 8 bytes, so the splits run from 1, the ESC alone, to 7, where only the H is
  // still to come.
  for (size_t split = 1; split < sequence.size(); ++split) {
    TextScreen screen;
    screen.SetWindow(1, 1, 80, 23);
    door::LocalAnsiState state;
    for (char ch : sequence.substr(0, split)) door::LocalPutChar(screen, state, static_cast<uint8_t>(ch));
    // The first part must be held in the state, not drawn or dropped, because the second part
    // makes no sense without it.
    EXPECT_TRUE(state.InSequence());
    for (char ch : sequence.substr(split)) door::LocalPutChar(screen, state, static_cast<uint8_t>(ch));
    EXPECT_EQ(screen.CursorColumn(), 34) << split;
    EXPECT_EQ(screen.CursorRow(), 12) << split;
    EXPECT_EQ(screen.CellAt(1, 1).character, ' ') << split;
  }
}

TEST(LocalAnsi, TheSavedCursorLastsAcrossWrites) {
  testing_support::FakeHost fake;
  door::DoorContext door(fake);
  fake.Screen().SetWindow(1, 1, 80, 23);
  // Saving and restoring happen in separate writes, so the saved position has to live in the door
  // context rather than in one call.
  door::LocalWrite(door, kEsc + "[4;6H" + kEsc + "[s");
  door::LocalWrite(door, kEsc + "[1;1Hhello");
  door::LocalWrite(door, kEsc + "[u");
  EXPECT_EQ(fake.Screen().CursorColumn(), 6);
  // The row is what proves the restore: writing hello from column 1 also leaves the cursor in
  // column 6, but on row 1.
  EXPECT_EQ(fake.Screen().CursorRow(), 4);
  EXPECT_EQ(fake.Text(1, 1, 5), "hello");
}

// The text handed over whole and one character at a time, from the
// prepared screen with the cursor at `startColumn` of row 5.
void ExpectWholeTextAsEachCharacter(const std::string& text, int startColumn) {
  TextScreen start;
  PrepareScreen(start);
  start.MoveCursor(startColumn, 5);
  // Differs from the 07h of the dots, so a cell drawn or cleared in the wrong colour shows up in
  // the comparison.
  start.SetAttribute(0x1E);
  // The qualified name is needed: this is the shared check that takes a prepared screen, not the
  // function being defined.
  testing_support::ExpectWholeTextAsEachCharacter(start, text);
}

// Of the bytes up to ESC and DEL, the glyphs (1-6, 11, 14-26) must be
// drawn in a run and the others carried out, at every place of a line of
// runs and colour codes, and as the last byte of a short piece.
TEST(LocalAnsi, BytesUpToEscapeAreDrawnOrCarriedOutWhereverTheyFall) {
  // 40 bytes in all. The piece of 15 stops two glyphs into the run after the first colour code,
  // and the piece of 4 is three glyphs and a blank with no sequence.
  const std::string line = "\xB0\xB1\xB2 ab" + kEsc + "[1;33m\xDB\xDB\xDC\xDD" + kEsc + "[0;1;37;44mcd\xDF  " + kEsc + "[32mz";
  std::vector<uint8_t> bytes;
  for (int b = 0; b <= 27; ++b) bytes.push_back(static_cast<uint8_t>(b));
  bytes.push_back(127);
  for (const size_t length : {line.size(), size_t{15}, size_t{4}}) {
    for (const uint8_t b : bytes) {
      // Runs up to and including the length, so the byte also lands after the last one. Places
      // inside the colour codes are covered too, where it interrupts a sequence.
      for (size_t at = 0; at <= length; ++at) {
        std::string text = line.substr(0, length);
        // Inserted by count and character, which works for NUL as well.
        text.insert(at, 1, static_cast<char>(b));
        SCOPED_TRACE(testing::Message() << "byte " << int{b} << " at " << at << " of " << length);
        ExpectWholeTextAsEachCharacter(text, 3);
      }
    }
  }
}

// After a CR in the middle of a text a run up to the window's edge is drawn
// in the row, and one that reaches past it wraps, from any column.
TEST(LocalAnsi, ARunAfterACarriageReturnWrapsAtTheEdge) {
  for (const int column : {1, 40, 79, 80}) {
    for (const size_t before : {size_t{0}, size_t{5}, size_t{20}}) {
      // The run starts in column 1 after the CR, so 80 just fills the row and 81 puts one glyph in
      // the next. The text before the CR may itself wrap: 5 glyphs from column 79 leave three on
      // row 6, and the CR then returns to the start of that row.
      for (const size_t run : {size_t{78}, size_t{79}, size_t{80}, size_t{81}}) {
        std::string text = std::string(before, '\xB1') + kEsc + "[1;31m";
        text += "\r" + std::string(run, '\xDB') + kEsc + "[0;32;40m!";
        SCOPED_TRACE(testing::Message() << "column " << column << ", " << before << " then CR and " << run);
        ExpectWholeTextAsEachCharacter(text, column);
      }
    }
  }
}

}  // namespace
