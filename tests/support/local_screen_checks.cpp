/*
 * Plays one text through both ways into the local interpreter, each with its own screen and a
 * fresh sequence state, and takes the character-by-character result as the expected one.
 */
#include "support/local_screen_checks.h"

#include <gtest/gtest.h>

#include "door/runtime/local_ansi.h"

namespace testing_support {

using host::TextScreen;

void ExpectWholeTextAsEachCharacter(const TextScreen& start, std::string_view text) {
  TextScreen expected = start;
  door::LocalAnsiState expectedState, state;
  for (char c : text) door::LocalPutChar(expected, expectedState, static_cast<uint8_t>(c));
  TextScreen screen = start;
  // Clears marks copied from `start`, so that a mark found below was set by LocalPutText.
  screen.MarkAllClean();
  door::LocalPutText(screen, state, text);
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      ASSERT_EQ(screen.CellAt(column, row), expected.CellAt(column, row)) << column << "," << row;
      // A marked cell that did not change is accepted; an unmarked change is not.
      ASSERT_TRUE(start.CellAt(column, row) == screen.CellAt(column, row) || screen.Dirty(column, row))
          << column << "," << row;
    }
  }
  EXPECT_EQ(screen.CursorScreenColumn(), expected.CursorScreenColumn());
  EXPECT_EQ(screen.CursorScreenRow(), expected.CursorScreenRow());
  EXPECT_EQ(screen.Attribute(), expected.Attribute());
  EXPECT_EQ(state.Phase, expectedState.Phase);
  EXPECT_EQ(state.Parameters, expectedState.Parameters);
}

}  // namespace testing_support
