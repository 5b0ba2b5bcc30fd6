/*
 * Checks how screen cells travel between the text screen, a flat byte buffer and the caller's
 * serial line. Saving and restoring turn cells into character and attribute pairs and back, while
 * repainting sends a saved screen down the line as text with ANSI colour codes. The repaint tests
 * fill the fixture's buffer, go remote first so that the port is open, and compare the exact bytes
 * the fake line received.
 */
#include "door/runtime/screen_copy.h"

#include <gtest/gtest.h>

#include <string>

#include "door/runtime/door_context.h"
#include "door/runtime/serial_port.h"
#include "door_runtime_fixture.h"

namespace {


class ScreenCopyTest : public door_test::DoorRuntimeTest {
 protected:

  // A caller on line at 19200 on COM1 of the fake line.
  void GoRemote() {
    DoorRuntimeTest::GoRemote(19200);
    ASSERT_TRUE(door.port.open);
  }

  // A saved screen of blanks in one attribute.
  static void Fill(uint8_t* buffer, uint8_t attribute) {
    // Steps by two because a cell takes two bytes, the character and then its attribute.
    for (int i = 0; i < door::kScreenBufferSize; i += 2) {
      buffer[i] = ' ';
      buffer[i + 1] = attribute;
    }
  }
  static void Put(uint8_t* buffer, int column, int row, const std::string& text, uint8_t attribute) {
    for (char c : text) {
      // Rows and columns count from 1. Column 77 of row 23 gives (22 * 80 + 76) * 2 = 3672.
      const int index = ((row - 1) * 80 + (column - 1)) * 2;
      buffer[index] = static_cast<uint8_t>(c);
      buffer[index + 1] = attribute;
      ++column;
    }
  }

  uint8_t saved[door::kScreenBufferSize] = {};
};

TEST_F(ScreenCopyTest, CellsAreCopiedAsCharacterThenAttributeInWholeScreenCoordinates) {
  host::TextScreen& screen = fake.Screen();
  // The bottom right corner lies outside a door window of 23 rows, so it shows that coordinates
  // count from the screen and not from the window.
  screen.PutCell(79, 24, host::Cell{'A', 0x1E});
  screen.PutCell(80, 24, host::Cell{'B', 0x70});
  screen.PutCell(79, 25, host::Cell{'C', 0x8C});
  screen.PutCell(80, 25, host::Cell{'D', 0x07});

  uint8_t rect[8] = {};
  door::SaveScreenRect(door, 79, 24, 80, 25, rect);
  const uint8_t expected[8] = {'A', 0x1E, 'B', 0x70, 'C', 0x8C, 'D', 0x07};
  EXPECT_EQ(std::string(rect, rect + 8), std::string(expected, expected + 8));

  // The buffer holds no shape of its own: four cells saved as two by two come back as one row of
  // four.
  door::RestoreScreenRect(door, 1, 1, 4, 1, rect);
  EXPECT_EQ(screen.CellAt(1, 1), (host::Cell{'A', 0x1E}));
  EXPECT_EQ(screen.CellAt(4, 1), (host::Cell{'D', 0x07}));
  // The cell just past the rectangle keeps its default blank.
  EXPECT_EQ(screen.CellAt(5, 1), (host::Cell{' ', 0x07}));
}

TEST_F(ScreenCopyTest, AWholeScreenSurvivesASaveAndRestore) {
  host::TextScreen& screen = fake.Screen();
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      screen.PutCell(column, row, host::Cell{static_cast<uint8_t>(column + row), static_cast<uint8_t>(row)});
  door::SaveScreenRect(door, 1, 1, 80, 25, door.screens.ShellScreen);
  // ClearWindow reaches no further than the window, so the window is opened to the full screen
  // first.
  screen.SetWindow(1, 1, 80, 25);
  screen.ClearWindow();
  door::RestoreScreenRect(door, 1, 1, 80, 25, door.screens.ShellScreen);
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      ASSERT_EQ(screen.CellAt(column, row),
                (host::Cell{static_cast<uint8_t>(column + row), static_cast<uint8_t>(row)}));
}

TEST_F(ScreenCopyTest, RepaintSendsRows1To23WithColourCodesOnlyWhereTheyChange) {
  GoRemote();
  Fill(saved, 0x07);
  Put(saved, 1, 1, "Hi", 0x1E);
  Put(saved, 77, 23, "xZQR", 0x70);   // Q and R lie past column 78
  Put(saved, 1, 24, "status", 0x70);  // the status line is never sent

  door::RepaintCaller(door, saved);

  const std::string grey = "\x1b[0;37;40m";
  // Attribute 1E is bright yellow on blue, hence 1;33;44. The blanks are the rest of row 1, rows 2
  // to 22, and columns 1 to 76 of row 23; then x and Z fill columns 77 and 78. Rows follow each
  // other without a line break.
  const std::string expected = "\x1b[0;1;33;44mHi" + grey + std::string(78, ' ') +
                               std::string(21 * 80, ' ') + std::string(76, ' ') +
                               "\x1b[0;30;47mxZ";
  EXPECT_EQ(fake.line.sent, expected);
}

TEST_F(ScreenCopyTest, RepaintWithoutAnsiSendsOnlyTheCharacters) {
  GoRemote();
  door.session.AnsiMode = false;
  Fill(saved, 0x07);
  Put(saved, 1, 1, "Hi", 0x1E);
  Put(saved, 77, 23, "xZQR", 0x70);

  door::RepaintCaller(door, saved);

  // The same cells in the same order as with ANSI, so a colour change leaves no trace in the
  // output.
  EXPECT_EQ(fake.line.sent, "Hi" + std::string(78 + 21 * 80 + 76, ' ') + "xZ");
}

TEST_F(ScreenCopyTest, RepaintStartsFromAttributeZero) {
  GoRemote();
  Fill(saved, 0x00);
  // In column 80 the change back to attribute 0 falls on the first cell of row 2, so its code
  // follows the y directly.
  Put(saved, 80, 1, "y", 0x07);

  door::RepaintCaller(door, saved);

  // Black on black needs no code; the first change does.
  EXPECT_EQ(fake.line.sent, std::string(79, ' ') + "\x1b[0;37;40my" + "\x1b[0;30;40m" +
                                std::string(21 * 80 + 78, ' '));
  // The local screen shows the same cells, drawn through the same stream.
  EXPECT_EQ(fake.Screen().CellAt(80, 1), (host::Cell{'y', 0x07}));
}

}  // namespace
