#include "host/screen_viewport.h"

#include <algorithm>

namespace host {

namespace {

void AppendRange(std::vector<int>* rows, int first, int last) {
  for (int row = first; row <= last; ++row) rows->push_back(row);
}

}  // namespace

bool RowLooksEmpty(const TextScreen& screen, int row) {
  for (int column = 1; column <= TextScreen::kColumns; ++column) {
    const Cell cell = screen.CellAt(column, row);
    const bool blank = cell.character == ' ' || cell.character == 0 || cell.character == 255;
    if (!blank || (cell.attribute & 0x70) != 0) return false;
  }
  return true;
}

std::vector<int> ShownScreenRows(const TextScreen& screen, int terminalRows) {
  std::vector<int> rows;
  const int cursor = screen.CursorScreenRow();
  int last = TextScreen::kRows;
  int excess = last - std::max(terminalRows, 1);
  while (excess > 0 && last > cursor && RowLooksEmpty(screen, last)) {
    --last;
    --excess;
  }
  if (excess <= 0) {
    AppendRange(&rows, 1, last);
    return rows;
  }

  // The rows below the window keep their place at the bottom; the window
  // and what is above it share the rest: down to the window's end, or, when
  // that would hide the cursor, down to the cursor's row with what was
  // written before it.
  const int pinnedFirst = std::min(screen.WindowBottom() + 1, last + 1);
  const int pinned = std::min(last - pinnedFirst + 1, terminalRows - 1);
  const int bandHeight = std::max(terminalRows, 1) - pinned;
  const int bandLast = pinnedFirst - 1;
  int bandFirst = std::max(bandLast - bandHeight + 1, 1);
  if (cursor < bandFirst) bandFirst = std::max(cursor - bandHeight + 1, 1);
  AppendRange(&rows, bandFirst, bandFirst + bandHeight - 1);
  AppendRange(&rows, last - pinned + 1, last);
  return rows;
}

}  // namespace host
