#pragma once
// Which rows of the 80 x 25 screen a terminal with fewer rows shows. The
// rows below the window (the door's status line) stay at the bottom. Blank
// rows at the foot of the screen below the cursor go first (the editor never
// writes rows 24 and 25), then rows from the top; the cursor's row, where a
// prompt waits, is always shown, and when it is high up the rows after it go
// instead.

#include <vector>

#include "host/text_screen.h"

namespace host {

// The screen rows (counted from 1) for the terminal's rows from the top;
// all 25 when the terminal has room for them.
std::vector<int> ShownScreenRows(const TextScreen& screen, int terminalRows);

// Nothing to see in the row: blanks on black.
bool RowLooksEmpty(const TextScreen& screen, int row);

}  // namespace host
