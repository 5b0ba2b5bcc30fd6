/*
 * Turns character codes into changes of an 80 by 25 cell grid and records what a console has to
 * redraw. Both Write overloads draw through PutCell or WriteGlyphs, and a filled row or a line
 * feed goes on to LineFeed, which scrolls once the cursor is on the window's last row. Cells are
 * reached through RowCells because a full-width scroll reorders rowAt_ instead of copying, while
 * change marks stay indexed by screen row. The cursor is held in whole-screen coordinates and kept
 * inside the window, which the drawing code relies on.
 */
#include "host/text_screen.h"

#include <algorithm>
#include <cstddef>

namespace host {

TextScreen::TextScreen() {
  for (int y = 0; y < kRows; ++y) rowAt_[y] = static_cast<uint8_t>(y);
  MarkAllDirty();
}

void TextScreen::SetWindow(int x1, int y1, int x2, int y2) {
  // StoreCells and WriteGlyphs do no range checks of their own, so a window that got past this
  // test would let them write outside a row.
  if (x1 < 1 || y1 < 1 || x2 > kColumns || y2 > kRows || x1 > x2 || y1 > y2) return;
  left_ = x1;
  top_ = y1;
  right_ = x2;
  bottom_ = y2;
  cursorX_ = left_;
  cursorY_ = top_;
}

void TextScreen::SetForeground(int foreground) {
  // The mask 70h drops blink as well as the old foreground, so 0-15 turns blink off. From 1Fh, a
  // foreground of 20 gives 14h and then, with blink, 94h.
  attribute_ = static_cast<uint8_t>((attribute_ & 0x70) | (foreground & 0x0F));
  if (foreground > 15) attribute_ |= 0x80;
}

void TextScreen::SetBackground(int background) {
  attribute_ = static_cast<uint8_t>((attribute_ & 0x8F) | ((background & 0x07) << 4));
}

void TextScreen::ClearWindow() {
  for (int y = top_; y <= bottom_; ++y) StoreCells(y, left_, right_, nullptr, Cell{' ', attribute_});
  cursorX_ = left_;
  cursorY_ = top_;
}

void TextScreen::ClearToEndOfLine() {
  if (cursorX_ <= right_) StoreCells(cursorY_, cursorX_, right_, nullptr, Cell{' ', attribute_});
}

void TextScreen::MoveCursor(int column, int row) {
  // In a window starting at column 10, column 3 becomes screen column 12.
  const int x = left_ + column - 1;
  const int y = top_ + row - 1;
  if (column < 1 || row < 1 || x > right_ || y > bottom_) return;
  cursorX_ = x;
  cursorY_ = y;
}

void TextScreen::Write(uint8_t character) {
  switch (character) {
    case 13:
      cursorX_ = left_;
      return;
    case 10:
      LineFeed();
      return;
    case 8:
      if (cursorX_ > left_) --cursorX_;
      return;
    case 7:
      if (onBell) onBell();
      return;
    default:
      PutCell(cursorX_, cursorY_, Cell{character, attribute_});
      // The wrap happens at once, so the cursor never rests past right_; a character in the
      // window's last cell scrolls immediately.
      if (cursorX_ < right_) {
        ++cursorX_;
      } else {
        cursorX_ = left_;
        LineFeed();
      }
  }
}

void TextScreen::NewLine() {
  cursorX_ = left_;
  LineFeed();
}

namespace {

// CR, LF, BS and 7: the characters Write does not draw.
bool MovesOnly(uint8_t c) { return c == 13 || c == 10 || c == 8 || c == 7; }

}  // namespace

void TextScreen::Write(std::string_view text) {
  size_t next = 0;
  while (next < text.size()) {
    size_t run = next;
    while (run < text.size() && !MovesOnly(static_cast<uint8_t>(text[run]))) ++run;
    // The run is empty when two control characters meet, and WriteGlyphs then does nothing.
    WriteGlyphs(text.substr(next, run - next));
    if (run == text.size()) return;
    Write(static_cast<uint8_t>(text[run]));
    next = run + 1;
  }
}

void TextScreen::WriteGlyphs(std::string_view glyphs) {
  while (!glyphs.empty()) {
    // The glyphs that fit in the window's row from the cursor on.
    const size_t drawn = std::min<size_t>(static_cast<size_t>(right_ - cursorX_ + 1), glyphs.size());
    // Looked up again on each pass, since LineFeed may have reordered rowAt_. With the cursor at
    // column 78 of a full-width window, five glyphs go three here and two on the next row.
    Cell* const cells = RowCells(cursorY_) + (cursorX_ - 1);
    for (size_t i = 0; i < drawn; ++i) cells[i] = Cell{static_cast<uint8_t>(glyphs[i]), attribute_};
    // The row counts as changed whole, as after a scroll; the console's own
    // comparison keeps what goes to the terminal small.
    rowDirty_[cursorY_ - 1] = true;
    anyDirty_ = true;
    glyphs.remove_prefix(drawn);
    cursorX_ += static_cast<int>(drawn);
    if (cursorX_ > right_) {
      cursorX_ = left_;
      LineFeed();
    }
  }
}

void TextScreen::LineFeed() {
  if (cursorY_ < bottom_)
    ++cursorY_;
  else
    ScrollWindowUp();
}

void TextScreen::ScrollWindowUp() {
  const Cell blank{' ', attribute_};
  if (left_ == 1 && right_ == kColumns) {
    // In a window as wide as the screen the rows change places and the one
    // that comes in is blanked; the window is marked whole.
    std::rotate(rowAt_.begin() + (top_ - 1), rowAt_.begin() + top_, rowAt_.begin() + bottom_);
    // After the rotation the last entry names the storage that held the top row, so blanking has
    // to come second.
    cells_[rowAt_[bottom_ - 1]].fill(blank);
    std::fill(rowDirty_.begin() + (top_ - 1), rowDirty_.begin() + bottom_, true);
    anyDirty_ = true;
    return;
  }
  // Top to bottom, so that each row is read before it is overwritten.
  for (int y = top_; y < bottom_; ++y) StoreCells(y, left_, right_, RowCells(y + 1), Cell{});
  StoreCells(bottom_, left_, right_, nullptr, blank);
}

void TextScreen::StoreCells(int y, int x1, int x2, const Cell* source, Cell fill) {
  Cell* const first = RowCells(y) + (x1 - 1);
  Cell* const last = RowCells(y) + x2;
  if (source) {
    const Cell* const from = source + (x1 - 1);
    // `source` is the start of a whole row, hence the same column offset. Equal cells return early
    // and cause no redraw.
    if (std::equal(first, last, from)) return;
    std::copy(from, from + (last - first), first);
  } else {
    if (std::all_of(first, last, [fill](Cell cell) { return cell == fill; })) return;
    std::fill(first, last, fill);
  }
  std::fill(dirty_[y - 1].begin() + (x1 - 1), dirty_[y - 1].begin() + x2, true);
  anyDirty_ = true;
}

Cell TextScreen::CellAt(int column, int row) const {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return Cell{};
  return RowCells(row)[column - 1];
}

void TextScreen::PutCell(int column, int row, Cell cell) {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
  Cell& target = RowCells(row)[column - 1];
  if (target == cell) return;
  target = cell;
  Touch(column, row);
}

void TextScreen::SetCursorVisible(bool visible) {
  cursorVisible_ = visible;
  // No cell changes here, so this flag alone reports the new visibility.
  anyDirty_ = true;
}

void TextScreen::Touch(int column, int row) {
  dirty_[row - 1][column - 1] = true;
  anyDirty_ = true;
}

bool TextScreen::Dirty(int column, int row) const {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return false;
  return rowDirty_[row - 1] || dirty_[row - 1][column - 1];
}

void TextScreen::MarkAllClean() {
  for (auto& row : dirty_) row.fill(false);
  rowDirty_.fill(false);
  anyDirty_ = false;
}

void TextScreen::MarkAllDirty() {
  for (auto& row : dirty_) row.fill(true);
  // The cell marks suffice without rowDirty_, because Dirty accepts either kind.
  anyDirty_ = true;
}

}  // namespace host
