#pragma once
// The PC text screen as data: 80 x 25 cells of CP437 character and attribute,
// a window, a current attribute and a cursor. Pure code; the terminal console
// shows it, the status line and the screen copies read and write its cells.

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace host {

struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
  bool operator==(const Cell&) const = default;
};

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
  void NewLine();
  // Write of each character in turn.
  void Write(std::string_view text);
  // Write of a text that holds no CR, LF, BS or 7: every character drawn.
  // Each row it draws on is marked changed whole.
  void WriteGlyphs(std::string_view glyphs);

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
  void LineFeed();
  // The window up one row, the row that comes in blank in the current
  // attribute; every row of the window that changes is marked.
  void ScrollWindowUp();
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
