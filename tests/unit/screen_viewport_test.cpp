/*
 * Checks which of the 25 screen rows are shown when the terminal has fewer. Two builders make the
 * door's and the editor's typical screens with the cursor on a chosen row, and each case compares
 * the list of rows with the one expected. Status rows and the cursor's row stay, and empty rows
 * below the cursor are given up first.
 */
#include "host/screen_viewport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using host::TextScreen;

std::vector<int> Rows(int first, int last) {
  std::vector<int> rows;
  for (int row = first; row <= last; ++row) rows.push_back(row);
  return rows;
}

// Takes the first list by value, so it can be extended without touching the caller's.
std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The door: window rows 1-23, the status line in grey on rows 24-25.
TextScreen DoorScreen(int cursorRow) {
  TextScreen screen;
  for (int row = 24; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) screen.PutCell(column, row, {' ', 0x70});
  screen.SetWindow(1, 1, 80, 23);
  screen.MoveCursor(1, cursorRow);
  return screen;
}

// The editor: a banner on rows 1-5, the window rows 6-23, nothing below.
TextScreen EditorScreen(int cursorRow) {
  TextScreen screen;
  // One character in each banner row is enough to keep that row from counting as empty.
  for (int row = 1; row <= 5; ++row) screen.PutCell(9, row, {0xBA, 0x0F});
  screen.SetWindow(1, 6, 80, 23);
  // The cursor moves in window coordinates and the window starts on row 6, so screen row 23 is
  // window row 18.
  screen.MoveCursor(1, cursorRow - 5);
  return screen;
}

struct ViewCase {
  const char* name;
  TextScreen screen;
  int terminalRows;
  std::vector<int> shown;
};

TEST(ScreenViewportTest, SmallTerminalsKeepTheStatusRowsAndTheCursorsRow) {
  // On 20 rows the two status rows leave 18 for the door. With the cursor on row 12 these are rows
  // 6 to 23; row 3 would be missing there, so rows 1 to 18 are shown instead.
  const ViewCase cases[] = {
      {"door on 25 rows", DoorScreen(10), 25, Rows(1, 25)},
      {"door on 50 rows", DoorScreen(10), 50, Rows(1, 25)},
      {"door on 24 rows loses its top row", DoorScreen(10), 24, Join(Rows(2, 23), {24, 25})},
      {"door on 24 rows, cursor on row 23", DoorScreen(23), 24, Join(Rows(2, 23), {24, 25})},
      {"door on 24 rows, cursor on row 1", DoorScreen(1), 24, Join(Rows(1, 22), {24, 25})},
      {"door on 20 rows", DoorScreen(12), 20, Join(Rows(6, 23), {24, 25})},
      {"door on 20 rows, cursor on row 3", DoorScreen(3), 20, Join(Rows(1, 18), {24, 25})},
      {"door on 3 rows", DoorScreen(12), 3, {12, 24, 25}},
      {"door on 1 row", DoorScreen(12), 1, {12}},
      {"editor on 24 rows: its empty foot goes", EditorScreen(23), 24, Rows(1, 24)},
      {"editor on 23 rows", EditorScreen(23), 23, Rows(1, 23)},
      {"editor on 20 rows loses its banner's top", EditorScreen(23), 20, Rows(4, 23)},
      {"editor on 20 rows, nothing below the cursor", EditorScreen(20), 20, Rows(1, 20)},
      {"editor on 12 rows, cursor high", EditorScreen(8), 12, Rows(1, 12)},
  };
  for (const ViewCase& c : cases) EXPECT_EQ(host::ShownScreenRows(c.screen, c.terminalRows), c.shown) << c.name;
}

TEST(ScreenViewportTest, RowsAtTheFootGoOnlyWhenEmptyAndBelowTheCursor) {
  // The door's exit handler: status rows blanked, the cursor on row 24.
  TextScreen ended = DoorScreen(10);
  // Set before the clearing, so that the blanks are plain grey on black and count as empty.
  ended.SetAttribute(0x07);
  ended.SetWindow(1, 24, 80, 25);
  ended.ClearWindow();
  EXPECT_EQ(host::ShownScreenRows(ended, 24), Rows(1, 24));
  // A blank in colour is something to see.
  TextScreen coloured = EditorScreen(10);
  // Row 25 now counts as filled and must stay, so the one row too many is taken from the top.
  coloured.PutCell(1, 25, {' ', 0x10});
  EXPECT_EQ(host::ShownScreenRows(coloured, 24), Rows(2, 25));
}

}  // namespace
