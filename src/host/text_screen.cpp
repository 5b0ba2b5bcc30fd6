#include "host/text_screen.h"

#include <algorithm>

namespace host {

TextScreen::TextScreen() { MarkAllDirty(); }

void TextScreen::SetWindow(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > kColumns || y2 > kRows || x1 > x2 || y1 > y2) return;
  left_ = x1;
  top_ = y1;
  right_ = x2;
  bottom_ = y2;
  cursorX_ = left_;
  cursorY_ = top_;
}

void TextScreen::SetForeground(int foreground) {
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
      if (cursorX_ < right_) {
        ++cursorX_;
      } else {
        cursorX_ = left_;
        LineFeed();
      }
  }
}

void TextScreen::Write(std::string_view text) {
  for (char c : text) Write(static_cast<uint8_t>(c));
}

void TextScreen::LineFeed() {
  if (cursorY_ < bottom_) {
    ++cursorY_;
  } else {
    ScrollWindowUp();
  }
}

void TextScreen::ScrollWindowUp() {
  // Every line feed at the bottom comes here: whole rows at a time.
  for (int y = top_; y < bottom_; ++y) StoreCells(y, left_, right_, cells_[y].data(), Cell{});
  StoreCells(bottom_, left_, right_, nullptr, Cell{' ', attribute_});
}

void TextScreen::StoreCells(int y, int x1, int x2, const Cell* source, Cell fill) {
  Cell* const first = cells_[y - 1].data() + (x1 - 1);
  Cell* const last = cells_[y - 1].data() + x2;
  if (source) {
    const Cell* const from = source + (x1 - 1);
    // A run that stays as it was is not marked (blank rows scrolling into
    // blank rows); one that changes is marked whole.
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
  return cells_[row - 1][column - 1];
}

void TextScreen::PutCell(int column, int row, Cell cell) {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
  Cell& target = cells_[row - 1][column - 1];
  if (target == cell) return;
  target = cell;
  Touch(column, row);
}

void TextScreen::SetCursorVisible(bool visible) {
  cursorVisible_ = visible;
  anyDirty_ = true;
}

void TextScreen::Touch(int column, int row) {
  dirty_[row - 1][column - 1] = true;
  anyDirty_ = true;
}

bool TextScreen::Dirty(int column, int row) const {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return false;
  return dirty_[row - 1][column - 1];
}

void TextScreen::MarkAllClean() {
  for (auto& row : dirty_) row.fill(false);
  anyDirty_ = false;
}

void TextScreen::MarkAllDirty() {
  for (auto& row : dirty_) row.fill(true);
  anyDirty_ = true;
}

}  // namespace host
