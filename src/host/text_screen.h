#pragma once
// The PC text screen as data: 80 x 25 cells of CP437 character and attribute,
// a window, a current attribute and a cursor. Pure code; the terminal console
// shows it, the status line and the screen copies read and write its cells.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "host/cell_run.h"
#include "host/few_bytes.h"
#include "host/screen_cell.h"

namespace host {

class TextScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  TextScreen();

  // Window in whole-screen coordinates, inclusive, counted from 1. Invalid
  // rectangles are ignored. The cursor goes to the window's top left corner.
  void SetWindow(int x1, int y1, int x2, int y2);
  int WindowLeft() const { return left_; }
  int WindowTop() const { return top_; }
  int WindowRight() const { return right_; }
  int WindowBottom() const { return bottom_; }

  uint8_t Attribute() const { return attribute_; }
  void SetAttribute(uint8_t attribute) { attribute_ = attribute; }
  // Foreground 0-15; a value above 15 also sets blink.
  void SetForeground(int foreground);
  // Background 0-7 (higher bits ignored).
  void SetBackground(int background);

  // Blanks in the current attribute; cursor to the window's top left.
  void ClearWindow();
  // Blanks from the cursor to the window's right edge; cursor stays.
  void ClearToEndOfLine();

  // Cursor relative to the window, counted from 1.
  int CursorColumn() const { return cursorX_ - left_ + 1; }
  int CursorRow() const { return cursorY_ - top_ + 1; }
  // Relative to the window; a position outside it leaves the cursor alone.
  void MoveCursor(int column, int row);

  // CR, LF, BS (no erase), 7 (bell, nothing drawn); anything else is drawn
  // in the current attribute, wrapping after the window's last column and
  // scrolling the window when the cursor passes its last row.
  void Write(uint8_t character);
  // Write of CR and then LF.
  void NewLine() {
    cursorX_ = left_;
    LineFeed();
  }
  // The same for each character; runs of drawn characters are stored a row
  // at a time.
  void Write(std::string_view text);
  // Write of a text that holds no CR, LF, BS or 7: every character drawn.
  void WriteGlyphs(std::string_view glyphs);

  // The cursor's row held by a writer that draws many short runs of glyphs
  // with codes of its own between them (the local ANSI interpreter): the
  // row, cursor and attribute in a few locals, a run drawn without a call.
  // While it is held the cursor never leaves the row: a run that would
  // reach the window's right edge, and anything that moves to another row,
  // waits until the pen is handed back.
  class RowPen {
   public:
    // Cells from the cursor to the window's right edge, at least 1.
    std::ptrdiff_t CellsLeft() const { return cellsLeft_; }
    // `count` glyphs, fewer than CellsLeft(), in the pen's attribute.
    [[gnu::always_inline]] void Draw(const uint8_t* glyphs, std::ptrdiff_t count) {
      DrawCellRun(cursor_, glyphs, count, attribute);
      cursor_ += count;
      cellsLeft_ -= count;
      drawn_ = true;
    }
    void CarriageReturn() {
      cellsLeft_ += cursor_ - rowStart_;
      cursor_ = rowStart_;
    }
    uint8_t attribute;

   private:
    friend class TextScreen;
    RowPen(Cell* rowStart, Cell* cursor, std::ptrdiff_t cellsLeft, uint8_t penAttribute)
        : attribute(penAttribute), rowStart_(rowStart), cursor_(cursor), cellsLeft_(cellsLeft) {}
    Cell* rowStart_;
    Cell* cursor_;
    // Kept as a count, not as the row's end: the check of each run against
    // it is then a compare, without working out a distance.
    std::ptrdiff_t cellsLeft_;
    bool drawn_ = false;
  };
  RowPen TakeRowPen() {
    Cell* const row = RowCells(cursorY_);
    return RowPen(row + (left_ - 1), row + (cursorX_ - 1), right_ - cursorX_ + 1, attribute_);
  }
  // The cursor and attribute where the pen left them; a row drawn on is
  // marked changed whole.
  void ReturnRowPen(const RowPen& pen) {
    cursorX_ = left_ + static_cast<int>(pen.cursor_ - pen.rowStart_);
    attribute_ = pen.attribute;
    if (pen.drawn_) {
      rowDirty_[cursorY_ - 1] = true;
      anyDirty_ = true;
    }
  }

  // Whole-screen cell access, counted from 1; out-of-range reads give a
  // blank and writes are ignored.
  Cell CellAt(int column, int row) const;
  void PutCell(int column, int row, Cell cell);

  bool CursorVisible() const { return cursorVisible_; }
  void SetCursorVisible(bool visible);
  // Whole-screen position of the cursor, counted from 1.
  int CursorScreenColumn() const { return cursorX_; }
  int CursorScreenRow() const { return cursorY_; }

  // Called for every character 7 written.
  std::function<void()> onBell;

  // Change tracking for the console that draws this screen.
  bool Dirty(int column, int row) const;
  bool AnyDirty() const { return anyDirty_; }
  void MarkAllClean();
  void MarkAllDirty();

 private:
  void LineFeed() {
    if (cursorY_ < bottom_)
      ++cursorY_;
    else
      ScrollWindowUp();
  }
  // Every line feed at the bottom comes here, once for each line of a long
  // display file: inline, without a call. In a window as wide as the screen
  // the rows change places and the one that comes in is blanked; the window
  // is marked whole (the console's own comparison keeps the redraw small).
  void ScrollWindowUp() {
    if (left_ != 1 || right_ != kColumns) {
      ScrollNarrowWindowUp();
      return;
    }
    const uint8_t leaving = rowAt_[top_ - 1];
    static_assert(kRows <= 32);
    MoveFewBytes(&rowAt_[top_ - 1], &rowAt_[top_], bottom_ - top_);
    rowAt_[bottom_ - 1] = leaving;
    static_assert(kColumns >= 8);
    FillCells(cells_[leaving].data(), kColumns, Cell{' ', attribute_});
    static_assert(sizeof(bool) == 1);
    SetFewBytes(&rowDirty_[top_ - 1], true, bottom_ - top_ + 1);
    anyDirty_ = true;
  }
  // The same in a window narrower than the screen: its cells are moved.
  [[gnu::noinline]] void ScrollNarrowWindowUp();
  void Touch(int column, int row);
  // The cells of whole-screen row y (1-25).
  Cell* RowCells(int y) { return cells_[rowAt_[y - 1]].data(); }
  const Cell* RowCells(int y) const { return cells_[rowAt_[y - 1]].data(); }
  // Cells x1-x2 of whole-screen row y (a valid range) from the same columns
  // of `source`, or `fill` when there is none; a range that changes is
  // marked whole, one that stays is not marked.
  void StoreCells(int y, int x1, int x2, const Cell* source, Cell fill);

  // Rows of cells are kept in any order: rowAt_ says which holds each row
  // of the screen, so scrolling a window as wide as the screen moves no
  // cells, only the order.
  std::array<std::array<Cell, kColumns>, kRows> cells_{};
  std::array<uint8_t, kRows> rowAt_{};
  // By row of the screen: changed cells, and rows changed as a whole.
  std::array<std::array<bool, kColumns>, kRows> dirty_{};
  std::array<bool, kRows> rowDirty_{};
  bool anyDirty_ = true;
  int left_ = 1, top_ = 1, right_ = kColumns, bottom_ = kRows;
  int cursorX_ = 1, cursorY_ = 1;
  uint8_t attribute_ = 0x07;
  bool cursorVisible_ = true;
};

}  // namespace host
