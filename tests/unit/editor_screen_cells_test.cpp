// Every screen of tmarkcfg cell by cell: each character of the work window
// with its colour, and where the cursor waits. A case types the keys that
// lead to its screen; the editor then waits for a key that never comes, and
// the window is compared as it stands at that wait.

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "editor/editor_program.h"
#include "editor_test_fixture.h"

namespace {

using editor_testing::PhoneRecord;
using editor_testing::WriteFileBytes;

// Colour letters: the attribute each character must carry; '.' for blanks
// whose colour nobody sees.
const std::map<char, uint8_t> kColours = {
    {'w', 0x0F}, {'y', 0x0E}, {'g', 0x02}, {'m', 0x05}, {'C', 0x0B}, {'c', 0x03},
    {'R', 0x0C}, {'r', 0x04}, {'B', 0x09}, {'*', 0x8B}, {'#', 0x8F}, {'l', 0x07}};

// A run of characters in one colour. The letter must be a key of kColours or '.', because
// ExpectWindow looks it up with at(), which throws for an unknown letter.
struct Piece {
  std::string text;
  char colour;
};
// A row of the work window (1-18), written from its first column.
struct WindowRow {
  int row;
  // The pieces are joined without gaps, so indents and the blanks between words belong in the
  // texts. A blank in a coloured piece has its colour checked too.
  std::vector<Piece> pieces;
};

// One start of the editor, the keys typed into it, and the picture expected when they run out.
struct ScreenCase {
  const char* name;
  bool configPresent;
  std::vector<std::string> phoneNumbers;  // empty: no PHONE.DAT
  // These must end exactly at the screen under test, since the comparison is made at the first key
  // read that finds nothing.
  std::string keys;
  std::vector<WindowRow> rows;  // every row not listed is blank
  // Both count from 1. After "<ENTER>" in columns 1 to 7 of row 5, for example, the cursor waits
  // at 8, 5.
  int cursorColumn, cursorRow;  // in the window
};

// GoogleTest finds this overload through the namespace of ScreenCase and prints the name for a
// parameter instead of its raw bytes.
void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

// Two cases share this picture: the menu at the start and the menu after a view, so anything the
// list left behind would show up as a difference.
const std::vector<WindowRow> kMainMenu = {
    {2, {{std::string(22, ' '), '.'}, {"- [Configuration And Editor Menu] -", 'w'}}},
    {4, {{"[", 'g'}, {"A", 'm'}, {"]", 'g'}, {" Add A Phone Number To Your Database", 'C'}}},
    {5, {{"[", 'g'}, {"V", 'm'}, {"]", 'g'}, {" View Numbers In Your Database", 'C'}}},
    {6, {{"[", 'g'}, {"D", 'm'}, {"]", 'g'}, {" Delete A Number From Your DataBase", 'C'}}},
    {7, {{"[", 'g'}, {"E", 'm'}, {"]", 'g'}, {" Edit Your Config File", 'C'}}},
    {9, {{"Press ", 'C'}, {"Q ", 'm'}, {"Or ", 'C'}, {"Esc ", 'm'}, {"To Quit.", 'C'}}},
    {11, {{"[ ] Select - ", 'w'}, {"A V D E Q ", 'm'}, {"Or ", 'w'}, {"Esc ", 'm'}, {"?", 'w'}}},
};

const std::string kAlice = "212-555-0100";
const std::string kBob = "312-555-0199";

// The list of kAlice and kBob as every action shows it first.
std::vector<WindowRow> ListOfTwo(std::vector<WindowRow> more) {
  // Rows 2 to 6 are taken here. Callers add rows from 8 on, because ExpectWindow would join a
  // second entry for the same row onto the first.
  std::vector<WindowRow> rows = {
      {2, {{"Entries: 2", 'r'}}},
      {3, {{"#  Phone Number", 'y'}}},
      {4, {{std::string(15, '\xCD'), 'y'}}},
      {5, {{"1) ", 'w'}, {kAlice, 'c'}}},
      {6, {{"2) ", 'w'}, {kBob, 'c'}}},
  };
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

// The blank answers the not-found message, then path, board name and sysop name each end with
// Enter. The "a" picks the baud rate 0 without an Enter, and 20 and 30 are the security level and
// the minutes. It fits only a start without TMARK.CFG.
const char kWizardToReview[] = " c:\\bbs\rboard\rsysop\ra20\r30\r";

// Cursor columns follow from the text lengths. In AddPromptDashes the keys "x" and "y" are
// ignored, the prompt takes 39 columns and "415-555-" takes 8, so the cursor waits in column 48.
// The wizard cases start without TMARK.CFG, and their first blank dismisses the message about it.
const ScreenCase kCases[] = {
    {"MainMenu", true, {kAlice}, "", kMainMenu, 2, 11},
    {"MainMenuAgainAfterAView", true, {kAlice}, "v ", kMainMenu, 2, 11},
    {"ConfigNotFound", false, {}, "",
     {{2, {{"TMARK.CFG Was Not Found, We Will Create It!", 'C'}}}, {5, {{"<ENTER>", 'w'}}}}, 8, 5},
    {"PathPrompt", false, {}, " ",
     {{2, {{"Input Path To BBS Door Drop Files [Ex: C:\\BBS]", 'R'}}},
      {3, {{"Do Not Include Trailing \"\\\": ", 'w'}}}},
     30, 3},
    {"PathEchoedInWhite", false, {}, " c:\\b",
     {{2, {{"Input Path To BBS Door Drop Files [Ex: C:\\BBS]", 'R'}}},
      {3, {{"Do Not Include Trailing \"\\\": ", 'w'}, {"c:\\b", 'w'}}}},
     34, 3},
    {"BbsNamePrompt", false, {}, " c:\\bbs\r", {{2, {{"Input The Name Of Your BBS: ", 'R'}}}}, 29, 2},
    {"SysopNamePrompt", false, {}, " c:\\bbs\rboard\r", {{2, {{"Input Your SysOp Name: ", 'R'}}}}, 24, 2},
    {"BaudRateMenu", false, {}, " c:\\bbs\rboard\rsysop\r",
     {{2, {{"Select BAUD RATE In Which You Lock Your Communications Port?", 'y'}}},
      {4, {{"<A>", 'w'}, {"      0 ", 'C'}, {"   \"Not Locked\"", 'c'}}},
      {5, {{"<B>", 'w'}, {"   2400 ", 'C'}}},
      {6, {{"<C>", 'w'}, {"   9600 ", 'C'}}},
      {7, {{"<D>", 'w'}, {"  19200 ", 'C'}}},
      {8, {{"<E>", 'w'}, {"  38400 ", 'C'}}},
      {9, {{"<F>", 'w'}, {"  57600 ", 'C'}}},
      {10, {{"<G>", 'w'}, {" 115200 ", 'C'}}},
      {12, {{"Enter Preference [A B C D E F G]: ", 'w'}}}},
     35, 12},
    {"SecurityLevelPrompt", false, {}, " c:\\bbs\rboard\rsysop\rxa2",
     {{2, {{"What Will Be The New Security Level For Validated Callers?: ", 'y'}, {"2", 'y'}}}}, 62, 2},
    {"MinutesPrompt", false, {}, " c:\\bbs\rboard\rsysop\ra20\r",
     {{2, {{"How Many Additional Minutes Do Validated Callers Get?: ", 'y'}}}}, 56, 2},
    {"Review", false, {}, kWizardToReview,
     {{2, {{"Displayed Below Is The Configuration Info As it Will Be Written:", 'y'}}},
      {4, {{"SF", 'w'}}},
      {5, {{"C:\\BBS", 'w'}}},
      {6, {{"BOARD", 'w'}}},
      {7, {{"SYSOP", 'w'}}},
      {8, {{"0", 'w'}}},
      {9, {{"20", 'w'}}},
      {10, {{"30", 'w'}}},
      {12, {{"Is This Correct [Y/n]?: ", 'r'}}}},
     25, 12},
    {"ConfigWritten", false, {}, std::string(kWizardToReview) + "\ry",
     {{2, {{"TMARK.CFG Was Written In the Current Directory, See Program Docs On How To", 'y'}}},
      {3, {{"Implement TMARK", 'y'}}},
      {5, {{"There Is No Rules.Dat Here: Callers Who Press B Are Validated At Once.", 'C'}}},
      {6, {{"Copy And Edit The Demo Board's Intro.Dat, Rules.Dat And Valid.Dat.", 'C'}}},
      {8, {{"<ENTER>", 'w'}}}},
     8, 8},
    {"ViewList", true, {kAlice, kBob}, "v", ListOfTwo({{8, {{"<ENTER>", 'w'}}}}), 8, 8},
    {"AddPrompt", true, {kAlice, kBob}, "a4",
     ListOfTwo({{8, {{"Enter Phone Number To Add [ESC Quits]: ", 'y'}, {"4", 'w'}}}}), 41, 8},
    {"AddPromptDashes", true, {kAlice, kBob}, "ax415y555",
     ListOfTwo({{8, {{"Enter Phone Number To Add [ESC Quits]: ", 'y'}, {"415-555-", 'w'}}}}), 48, 8},
    {"AddConfirmation", true, {kAlice, kBob}, "a4155550001",
     {{2, {{"415-555-0001", 'w'}}}, {4, {{"Is This Correct [Y/n]? ", 'w'}}}}, 24, 4},
    {"AddAlreadyThere", true, {kAlice, kBob}, "a2125550100\ry",
     {{2, {{kAlice, 'w'}}},
      {4, {{"Is This Correct [Y/n]? ", 'w'}, {"Y", 'w'}, {kAlice, '*'}, {" Already Exists In DataBase!", 'w'}}},
      {5, {{"<ENTER>", 'w'}}}},
     8, 5},
    {"DeletePrompt", true, {kAlice, kBob}, "d",
     ListOfTwo({{8, {{"Enter Phone Number To Remove: ", 'B'}, {"[Esc Quits]: ", 'w'}}}}), 44, 8},
    {"DeleteConfirmation", true, {kAlice, kBob}, "d3125550199",
     ListOfTwo({{8, {{"Enter Phone Number To Remove: ", 'B'}, {"[Esc Quits]: ", 'w'}, {kBob, 'w'}}},
                {10, {{"Are You Sure You Want To Clear " + kBob + " [Y/n]?: ", 'w'}}}}),
     53, 10},
    {"DeleteNotFound", true, {kAlice, kBob}, "d4155550001",
     ListOfTwo({{8, {{"Enter Phone Number To Remove: ", 'B'}, {"[Esc Quits]: ", 'w'}, {"415-555-0001", 'w'}}},
                {11, {{"415-555-0001", '*'}, {" Was Not Found", 'w'}}},
                {12, {{"<ENTER>", 'w'}}}}),
     8, 12},
};

class EditorScreenCellsTest : public ::testing::TestWithParam<ScreenCase> {
 protected:
  // Declared before the host, so the directory exists before the host is built and outlasts it. As
  // the current directory it also gives each case its own TMARK.CFG and PHONE.DAT, with nothing
  // carried over from the case before.
  editor_testing::ScratchDirectory directory{editor_testing::ScratchDirectory::kAsCurrent};
  testing_support::FakeHost fake;
};

// Compares the work window (screen rows 6-23) with the expected rows.
void ExpectWindow(testing_support::FakeHost& fake, const std::vector<WindowRow>& rows) {
  // All 18 rows are visited, not just the listed ones, so stray text on a row that should be blank
  // fails as well.
  for (int row = 1; row <= 18; ++row) {
    std::string text, colours;
    for (const WindowRow& expected : rows) {
      if (expected.row != row) continue;
      for (const Piece& piece : expected.pieces) {
        text += piece.text;
        // One letter per character keeps the two strings in step: column n has its character and
        // its colour at index n - 1.
        colours += std::string(piece.text.size(), piece.colour);
      }
    }
    // Pads to the full width of 80, and a row without pieces becomes 80 blanks. The '.' padding
    // below lifts only the colour check; the character itself must still be a blank.
    text.resize(80, ' ');
    colours.resize(80, '.');
    // Row and CellAt count from the top of the screen, so window row 1 is asked for as screen row
    // 6.
    EXPECT_EQ(fake.Row(row + 5), text) << "window row " << row;
    for (int column = 1; column <= 80; ++column) {
      const char colour = colours[column - 1];
      if (colour == '.') continue;
      EXPECT_EQ(fake.Screen().CellAt(column, row + 5).attribute, kColours.at(colour))
          << "window row " << row << ", column " << column << " ('" << text[column - 1] << "')";
    }
  }
}

TEST_P(EditorScreenCellsTest, ShowsEveryCellInItsColour) {
  const ScreenCase& c = GetParam();
  // With the file present the editor goes straight to the menu; without it the not-found message
  // and the wizard come first.
  if (c.configPresent) WriteFileBytes("TMARK.CFG", "SF\r\nC:\\BBS\r\nB\r\nS\r\n0\r\n20\r\n30\r\n");
  std::string records;
  for (const std::string& number : c.phoneNumbers) records += PhoneRecord(number);
  // No numbers means no file at all. An empty PHONE.DAT would be a different start, as the editor
  // creates only a missing one with its free slot.
  if (!c.phoneNumbers.empty()) WriteFileBytes("PHONE.DAT", records);
  fake.TypeKeys(c.keys);

  // The starved key read throws out of RunEditor and leaves the window as it stood at the wait.
  // RunEditorToItsEnd would not do here, because it writes the reason for the end onto the screen.
  EXPECT_THROW(editor::RunEditor(fake), testing_support::FakeHostStarved);

  ExpectWindow(fake, c.rows);
  // Unlike CellAt, the cursor is reported relative to the window, so no 5 is added.
  EXPECT_EQ(fake.Screen().CursorColumn(), c.cursorColumn);
  EXPECT_EQ(fake.Screen().CursorRow(), c.cursorRow);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Screens, EditorScreenCellsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return info.param.name; });

// Quitting returns normally instead of starving, so this screen cannot be a row of kCases, whose
// test expects the throw.
TEST(EditorScreenCells, GoodByeBlinksInWhiteAndLeavesLightGrey) {
  editor_testing::ScratchDirectory directory{editor_testing::ScratchDirectory::kAsCurrent};
  testing_support::FakeHost fake;
  WriteFileBytes("TMARK.CFG", "SF\r\n");
  fake.TypeKeys("q");
  EXPECT_EQ(editor::RunEditor(fake), 0);
  // '#' is 0x8F, the blink bit 0x80 on top of white 0x0F. The other 17 rows must be blank, so the
  // menu has to be gone.
  ExpectWindow(fake, {{2, {{"GoodBye", '#'}}}});
  // This is the colour for whatever is written next, not that of a cell on the screen.
  EXPECT_EQ(fake.Screen().Attribute(), 0x07);
  EXPECT_EQ(fake.Screen().CursorRow(), 3);
}

}  // namespace
