/*
 * Draws the door's two-row status line on a fake host's screen and compares the resulting cells,
 * columns and attributes with what a sysop should see on rows 24 and 25. Each case sets the
 * session fields and the fake clock first, then calls DoorStatusLine, which works out the minutes
 * from them at that moment. Its second argument decides whether the rows are blanked before the
 * texts go on, and several cases depend on that difference. The rest check that a redraw stays
 * inside its two rows and gives back the cursor, colour and window that the door was using.
 */
#include "door/runtime/status_line.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "door/runtime/door_context.h"
#include "support/fake_host.h"

namespace {


// An 80-column row of blanks with texts placed at their columns.
std::string RowWith(const std::vector<std::pair<int, std::string>>& texts) {
  // Columns count from 1 and string positions from 0, hence the column - 1 below. A text must end
  // by column 80, because replace would otherwise lengthen the row and no comparison could match.
  std::string row(80, ' ');
  for (const auto& [column, text] : texts) row.replace(column - 1, text.size(), text);
  return row;
}

// The window stops at row 23, so the status rows lie outside the area the door writes and scrolls
// in. The clock starts at the session's StartHour, so no minutes have passed until BeenOnFor moves
// it, and the time left then equals TimeLimit. The door is built from a reference to the fake
// host, so fake must stay declared before door.
class StatusLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.Screen().SetWindow(1, 1, 80, 23);
    fake.SetTime(12, 0, 0);
    door.session.StartHour = 12;
    door.session.CallerName = "JOHN DOE";
    door.session.ProgramName = "Tmark v1.0";
    door.session.SecurityLevel = 20;
    door.session.TimeLimit = 60;
  }

  // Minutes the caller has been in the door.
  void BeenOnFor(int minutes) { fake.SetTime(12 + minutes / 60, minutes % 60, 0); }

  testing_support::FakeHost fake;
  door::DoorContext door{fake};
};

TEST_F(StatusLineTest, CallerLayoutAtItsColumns) {
  BeenOnFor(5);
  door::DoorStatusLine(door, true);
  EXPECT_EQ(fake.Row(24), RowWith({{2, "JOHN DOE "}, {35, "Tmark v1.0"}, {66, "Time On  :   5"}}));
  EXPECT_EQ(fake.Row(25), RowWith({{2, "Security Level: 20"},
                                   {33, "[HOME] For Help"},
                                   {52, "(LOCAL)"},
                                   {66, "Time Left : 55"}}));
  // Blanks count too: all 160 cells must carry the bar's attribute, not only those under a text.
  for (int row = 24; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      ASSERT_EQ(fake.Screen().CellAt(column, row).attribute, 0x70) << column << "," << row;
}

TEST_F(StatusLineTest, SpeedTextIsCentredOnColumn55) {
  // The start column is 55 less half the length, rounded down: 7 characters start at 52, 8 at 51
  // and 6 at 52 again.
  const std::vector<std::pair<int32_t, std::pair<int, std::string>>> cases = {
      {0, {52, "(LOCAL)"}}, {19200, {52, "(19200)"}}, {115200, {51, "(115200)"}}, {2400, {52, "(2400)"}}};
  for (const auto& [baud, expected] : cases) {
    door.session.BaudRate = baud;
    door::DoorStatusLine(door, true);
    const auto& [column, text] = expected;
    // Reads one cell more on each side, so a text that is too long or shifted fails as well.
    EXPECT_EQ(fake.Text(column - 1, 25, text.size() + 2), " " + text + " ") << baud;
  }
}

TEST_F(StatusLineTest, MinutesAreRightAlignedInThreeColumns) {
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "Time On  :   0"}, {5, "Time On  :   5"}, {42, "Time On  :  42"}, {125, "Time On  : 125"}};
  for (const auto& [minutes, text] : cases) {
    BeenOnFor(minutes);
    // Large enough that the time left stays positive even at 125 minutes.
    door.session.TimeLimit = 200;
    door::DoorStatusLine(door, false);
    EXPECT_EQ(fake.Text(66, 24, 15), text + " ") << minutes;
  }
  // 125 minutes puts the clock at 14:05, and 200 - 125 leaves 75.
  BeenOnFor(125);
  EXPECT_EQ(fake.Text(66, 25, 15), "Time Left : 75 ");
}

TEST_F(StatusLineTest, AFourCharacterMinutesLeftFillsColumn80WithoutScrolling) {
  // Both figures take four characters, so with the 11 of the label they fill columns 66 to 80.
  // Writing the last cell in the ordinary way would wrap the cursor and scroll.
  for (int16_t limit : {1000, -100}) {
    door.session.TimeLimit = limit;
    // A marker just above the status rows: a scroll that took in row 23 would move it, and one of
    // the status rows alone would show in the row 24 check.
    fake.Screen().PutCell(1, 23, host::Cell{'w', 0x07});
    door::DoorStatusLine(door, true);
    const std::string number = std::to_string(limit);
    EXPECT_EQ(fake.Text(66, 25, 15), "Time Left :" + number) << limit;
    EXPECT_EQ(fake.Row(24), RowWith({{2, "JOHN DOE "}, {35, "Tmark v1.0"}, {66, "Time On  :   0"}}))
        << limit;
    EXPECT_EQ(fake.Text(1, 23, 1), "w") << limit;
  }
}

// The figure has columns 77-80: minutes while they fit, then whole hours,
// then whole days, never a number cut short ("3276" for 32,765).
TEST_F(StatusLineTest, TheTimeLeftFigureIsTrueInItsFourColumns) {
  // Division drops the fraction towards zero: 10000 / 60 gives 166h and -1000 / 60 gives -16h.
  // Days start where the hours no longer fit: -5999 is still -99h, but -6000 would need the five
  // characters of -100h and so becomes -4d.
  const std::pair<int16_t, const char*> cases[] = {
      {5, "  5 "},     {999, "999 "},   {1000, "1000"},  {9999, "9999"},  {10000, "166h"},
      {10004, "166h"}, {32765, "546h"}, {32767, "546h"}, {0, "  0 "},    {-99, "-99 "},
      {-100, "-100"},  {-999, "-999"},  {-1000, "-16h"}, {-5999, "-99h"}, {-6000, "-4d "},
      {-32768, "-22d"}};
  for (const auto& [limit, figure] : cases) {
    door.session.TimeLimit = limit;
    door::DoorStatusLine(door, false);
    EXPECT_EQ(fake.Text(66, 25, 15), std::string("Time Left :") + figure) << limit;
  }
}

TEST_F(StatusLineTest, ATimeLeftThatLosesADigitLeavesNoneBehind) {
  // F6 from 1,000 minutes, and a redraw from -100 to -95: written over what
  // the row held, without clearing it.
  for (const auto& [before, after] : {std::pair<int16_t, int16_t>{1000, 995}, {-100, -95}}) {
    door.session.TimeLimit = before;
    door::DoorStatusLine(door, true);
    door.session.TimeLimit = after;
    door::DoorStatusLine(door, false);
    EXPECT_EQ(fake.Text(66, 25, 15), "Time Left :" + std::to_string(after) + " ") << before;
    EXPECT_EQ(fake.Screen().CellAt(80, 25).attribute, 0x70) << before;
  }
}

TEST_F(StatusLineTest, TextPastColumn80IsCut) {
  // From column 2 the name would reach column 86. What remains visible is columns 2-34, 45-65 and
  // 80, around the program name and the time, which are drawn after it.
  door.session.CallerName = std::string(85, 'N');
  door::DoorStatusLine(door, true);
  // The name runs into the other texts and over them; nothing wraps.
  EXPECT_EQ(fake.Text(2, 24, 79), std::string(33, 'N') + "Tmark v1.0" + std::string(21, 'N') +
                                      "Time On  :   0" + "N");
  EXPECT_EQ(fake.Text(2, 25, 18), "Security Level: 20");
}

TEST_F(StatusLineTest, HelpLayoutAndHomeTwiceLeaveNothingBehind) {
  door.runtime.StatusHelp = true;
  door::DoorStatusLine(door, true);
  EXPECT_EQ(fake.Row(24), RowWith({{2, "[F6] Take 5 Minutes"},
                                   {30, "[ALT]+[D] Drop To DOS"},
                                   {65, "[F9] Quit Door"}}));
  EXPECT_EQ(fake.Row(25), RowWith({{2, "[F7] Give 5 Minutes"}, {30, "[F10] Chat Mode"}}));

  // Going back needs the clearing redraw: the help text at column 65 starts one column before the
  // time on, so its bracket would otherwise remain.
  door.runtime.StatusHelp = false;
  door::DoorStatusLine(door, true);
  EXPECT_EQ(fake.Row(24), RowWith({{2, "JOHN DOE "}, {35, "Tmark v1.0"}, {66, "Time On  :   0"}}));
}

TEST_F(StatusLineTest, WithoutClearTheTextsGoOverWhatIsThere) {
  // Only the time left is written up to column 80 (see above).
  fake.Screen().PutCell(1, 24, host::Cell{'X', 0x1F});
  // Columns 1 and 80 of row 24 are covered by no text in this layout, so only clearing can change
  // them.
  fake.Screen().PutCell(80, 24, host::Cell{'Y', 0x1F});
  door::DoorStatusLine(door, false);
  EXPECT_EQ(fake.Screen().CellAt(1, 24), (host::Cell{'X', 0x1F}));
  EXPECT_EQ(fake.Screen().CellAt(80, 24), (host::Cell{'Y', 0x1F}));
  EXPECT_EQ(fake.Text(2, 24, 8), "JOHN DOE");
  door::DoorStatusLine(door, true);
  EXPECT_EQ(fake.Screen().CellAt(1, 24), (host::Cell{' ', 0x70}));
}

TEST_F(StatusLineTest, ARedrawLeavesTheDoorWindowAsItWas) {
  host::TextScreen& screen = fake.Screen();
  // Position and colour differ from a new screen's, so a redraw that merely reset them would be
  // noticed.
  screen.MoveCursor(7, 9);
  screen.SetAttribute(0x1E);
  door::DoorStatusLine(door, true);
  EXPECT_EQ(screen.CursorColumn(), 7);
  EXPECT_EQ(screen.CursorRow(), 9);
  EXPECT_EQ(screen.Attribute(), 0x1E);
  EXPECT_EQ(screen.WindowTop(), 1);
  EXPECT_EQ(screen.WindowBottom(), 23);
  EXPECT_TRUE(screen.CursorVisible());
  // The door's output afterwards lands where it left off.
  screen.Write('z');
  EXPECT_EQ(screen.CellAt(7, 9), (host::Cell{'z', 0x1E}));
}

TEST_F(StatusLineTest, TheCursorsVisibilityIsRememberedOnce) {
  host::TextScreen& screen = fake.Screen();
  door::HideCursor(door);
  EXPECT_FALSE(screen.CursorVisible());
  door::RestoreCursor(door);
  EXPECT_TRUE(screen.CursorVisible());

  // A cursor hidden before a fresh door remembered anything stays hidden
  // after a redraw.
  door::DoorContext freshDoor(fake);
  // Hidden on the screen directly, not through HideCursor, so the redraw has to take the state
  // from the screen itself.
  screen.SetCursorVisible(false);
  door::DoorStatusLine(freshDoor, false);
  EXPECT_FALSE(screen.CursorVisible());
}

}  // namespace
