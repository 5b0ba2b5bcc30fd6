// The local ANSI interpreter over arbitrary byte streams, in a window the
// fuzzer chooses: the cursor never leaves the window, the window never
// changes, nothing outside it is drawn, a pending sequence never holds more
// than 255 characters, and the whole stream handed over at once
// (LocalPutText, which hands runs of glyphs to the screen whole) leaves the
// same screen and state as character by character, and marks every cell it
// changed for the console to draw.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "door/runtime/local_ansi.h"
#include "fuzz_support.h"
#include "host/text_screen.h"

namespace {

using host::TextScreen;

std::vector<host::Cell> AllCells(const TextScreen& screen) {
  std::vector<host::Cell> cells;
  for (int row = 1; row <= TextScreen::kRows; ++row)
    for (int column = 1; column <= TextScreen::kColumns; ++column) cells.push_back(screen.CellAt(column, row));
  return cells;
}

std::vector<host::Cell> Outside(const TextScreen& screen) {
  std::vector<host::Cell> cells;
  for (int row = 1; row <= TextScreen::kRows; ++row)
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      const bool inside = column >= screen.WindowLeft() && column <= screen.WindowRight() &&
                          row >= screen.WindowTop() && row <= screen.WindowBottom();
      if (!inside) cells.push_back(screen.CellAt(column, row));
    }
  return cells;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  TextScreen screen;
  // The door's window above the status line, or one of the fuzzer's.
  if (provider.ConsumeBool()) {
    const int left = provider.ConsumeIntegralInRange(1, TextScreen::kColumns);
    const int top = provider.ConsumeIntegralInRange(1, TextScreen::kRows);
    screen.SetWindow(left, top, provider.ConsumeIntegralInRange(left, TextScreen::kColumns),
                     provider.ConsumeIntegralInRange(top, TextScreen::kRows));
  } else {
    screen.SetWindow(1, 1, 80, 23);
  }
  // Something recognisable outside the window.
  for (int row = 1; row <= TextScreen::kRows; ++row)
    for (int column = 1; column <= TextScreen::kColumns; ++column)
      screen.PutCell(column, row, host::Cell{static_cast<uint8_t>('A' + (column + row) % 26), 0x1E});

  const int left = screen.WindowLeft(), top = screen.WindowTop();
  const int right = screen.WindowRight(), bottom = screen.WindowBottom();
  const std::vector<host::Cell> outside = Outside(screen);
  int bells = 0;
  screen.onBell = [&bells] { ++bells; };

  TextScreen whole = screen;
  int wholeBells = 0;
  whole.onBell = [&wholeBells] { ++wholeBells; };

  door::LocalAnsiState state;
  const std::vector<uint8_t> stream = provider.ConsumeRemainingBytes<uint8_t>();
  for (uint8_t c : stream) {
    door::LocalPutChar(screen, state, c);
    FUZZ_CHECK(screen.CursorScreenColumn() >= left && screen.CursorScreenColumn() <= right);
    FUZZ_CHECK(screen.CursorScreenRow() >= top && screen.CursorScreenRow() <= bottom);
    FUZZ_CHECK(state.Parameters.length <= door::AnsiParameters::kCapacity);
  }
  FUZZ_CHECK(screen.WindowLeft() == left && screen.WindowTop() == top);
  FUZZ_CHECK(screen.WindowRight() == right && screen.WindowBottom() == bottom);
  FUZZ_CHECK(Outside(screen) == outside);

  door::LocalAnsiState wholeState;
  const std::vector<host::Cell> before = AllCells(whole);
  whole.MarkAllClean();
  door::LocalPutText(whole, wholeState,
                     std::string_view(reinterpret_cast<const char*>(stream.data()), stream.size()));
  FUZZ_CHECK(AllCells(whole) == AllCells(screen));
  const std::vector<host::Cell> after = AllCells(whole);
  for (size_t i = 0; i < after.size(); ++i) {
    const int column = static_cast<int>(i % TextScreen::kColumns) + 1;
    const int row = static_cast<int>(i / TextScreen::kColumns) + 1;
    FUZZ_CHECK(after[i] == before[i] || whole.Dirty(column, row));
  }
  FUZZ_CHECK(whole.CursorScreenColumn() == screen.CursorScreenColumn());
  FUZZ_CHECK(whole.CursorScreenRow() == screen.CursorScreenRow());
  FUZZ_CHECK(whole.Attribute() == screen.Attribute());
  FUZZ_CHECK(wholeBells == bells);
  FUZZ_CHECK(wholeState.Phase == state.Phase && wholeState.Parameters == state.Parameters);
  FUZZ_CHECK(wholeState.SavedColumn == state.SavedColumn && wholeState.SavedRow == state.SavedRow);
  return 0;
}
