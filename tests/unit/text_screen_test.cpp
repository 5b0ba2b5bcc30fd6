#include "host/text_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using host::Cell;
using host::TextScreen;

std::string RowText(const TextScreen& s, int row) {
  std::string text;
  for (int x = 1; x <= 80; ++x) text.push_back(static_cast<char>(s.CellAt(x, row).character));
  return text;
}

TEST(TextScreen, WritingInTheLastCellWrapsAndScrollsOnlyTheWindow) {
  TextScreen s;
  s.SetWindow(1, 1, 80, 25);
  s.MoveCursor(1, 25);
  s.Write("status");
  s.SetWindow(1, 1, 80, 23);
  s.MoveCursor(1, 1);
  s.Write("top");
  s.MoveCursor(80, 23);
  s.Write('X');
  EXPECT_EQ(s.CursorColumn(), 1);
  EXPECT_EQ(s.CursorRow(), 23);
  EXPECT_EQ(RowText(s, 22).substr(79, 1), "X");  // scrolled up one row
  EXPECT_EQ(RowText(s, 1).substr(0, 3), "   ");  // "top" scrolled out
  EXPECT_EQ(RowText(s, 25).substr(0, 6), "status");
}

TEST(TextScreen, ControlCharacters) {
  TextScreen s;
  int bells = 0;
  s.onBell = [&] { ++bells; };
  s.Write("ab");
  s.Write('\b');
  EXPECT_EQ(s.CursorColumn(), 2);
  EXPECT_EQ(s.CellAt(2, 1).character, 'b');  // BS does not erase
  s.Write('\r');
  s.Write('\b');
  EXPECT_EQ(s.CursorColumn(), 1);  // nothing in column 1
  s.MoveCursor(5, 3);
  s.Write('\n');
  EXPECT_EQ(s.CursorColumn(), 5);
  EXPECT_EQ(s.CursorRow(), 4);
  s.Write('\a');
  EXPECT_EQ(bells, 1);
  EXPECT_EQ(s.CellAt(5, 4).character, ' ');
}

TEST(TextScreen, CursorMovesAreRelativeToTheWindowAndIgnoredOutsideIt) {
  TextScreen s;
  s.SetWindow(1, 6, 80, 23);
  s.MoveCursor(3, 2);
  EXPECT_EQ(s.CursorScreenColumn(), 3);
  EXPECT_EQ(s.CursorScreenRow(), 7);
  for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 1}, {81, 1}, {1, 19}, {1, 0}, {-3, 2}}) {
    s.MoveCursor(x, y);
    EXPECT_EQ(s.CursorColumn(), 3) << x << "," << y;
    EXPECT_EQ(s.CursorRow(), 2) << x << "," << y;
  }
}

TEST(TextScreen, ClearingUsesTheCurrentAttribute) {
  TextScreen s;
  s.Write("hello world");
  s.SetAttribute(0x1E);
  s.MoveCursor(6, 1);
  s.ClearToEndOfLine();
  EXPECT_EQ(RowText(s, 1).substr(0, 6), "hello ");
  EXPECT_EQ(s.CellAt(6, 1), (Cell{' ', 0x1E}));
  EXPECT_EQ(s.CursorColumn(), 6);
  s.SetWindow(1, 24, 80, 25);
  s.ClearWindow();
  EXPECT_EQ(s.CellAt(80, 25), (Cell{' ', 0x1E}));
  EXPECT_EQ(s.CellAt(1, 23).attribute, 0x07);
}

// The console redraws only what is marked: a scroll or clear that changes a
// row must mark it, and rows it leaves as they were need no redraw.
TEST(TextScreen, ScrollingAndClearingMarkTheRowsTheyChange) {
  TextScreen s;
  s.SetWindow(11, 1, 70, 23);
  s.MoveCursor(1, 2);
  s.Write("a");
  s.SetWindow(1, 1, 80, 25);
  s.MoveCursor(1, 2);
  s.Write("left");  // outside the narrow window: never moved
  s.SetWindow(11, 1, 70, 23);
  s.MarkAllClean();
  s.MoveCursor(1, 23);
  s.Write('\n');
  EXPECT_TRUE(s.AnyDirty());
  EXPECT_EQ(s.CellAt(11, 1).character, 'a');
  EXPECT_TRUE(s.Dirty(11, 1));
  EXPECT_TRUE(s.Dirty(11, 2));   // "a" moved away
  EXPECT_FALSE(s.Dirty(11, 10));  // blank onto blank
  EXPECT_FALSE(s.Dirty(1, 2));
  EXPECT_EQ(RowText(s, 2).substr(0, 4), "left");

  s.MarkAllClean();
  s.ClearWindow();
  EXPECT_TRUE(s.Dirty(70, 1));
  EXPECT_FALSE(s.Dirty(71, 1));
  EXPECT_FALSE(s.Dirty(11, 10));
  s.MarkAllClean();
  s.ClearWindow();  // already blank in the same attribute
  EXPECT_FALSE(s.AnyDirty());
  s.SetAttribute(0x1E);
  s.MoveCursor(60, 5);
  s.ClearToEndOfLine();
  EXPECT_TRUE(s.Dirty(70, 5));
  EXPECT_FALSE(s.Dirty(71, 5));
  EXPECT_EQ(s.CellAt(70, 5), (Cell{' ', 0x1E}));
  EXPECT_EQ(s.CellAt(69, 5).attribute, 0x07);
}

int WindowWidth(const TextScreen& s) { return s.WindowRight() - s.WindowLeft() + 1; }

// What the console shows of a screen: every cell once, and from then on
// only the cells marked changed, as TerminalConsole draws it.
class ShownCells {
 public:
  explicit ShownCells(TextScreen& screen) {
    for (int y = 1; y <= TextScreen::kRows; ++y)
      for (int x = 1; x <= TextScreen::kColumns; ++x) shown_[y - 1][x - 1] = screen.CellAt(x, y);
    screen.MarkAllClean();
  }
  void Present(TextScreen& screen) {
    for (int y = 1; y <= TextScreen::kRows; ++y)
      for (int x = 1; x <= TextScreen::kColumns; ++x)
        if (screen.Dirty(x, y)) shown_[y - 1][x - 1] = screen.CellAt(x, y);
    screen.MarkAllClean();
  }
  Cell At(int column, int row) const { return shown_[row - 1][column - 1]; }

 private:
  Cell shown_[TextScreen::kRows][TextScreen::kColumns];
};

// A scroll changes every row of the window, the blank one that comes in
// included: however the scroll comes about, and with nothing drawn after it,
// the console must show the screen as it is, not a row as it was.
TEST(TextScreen, AfterAScrollTheConsoleShowsEveryRowAsItIs) {
  struct Scroll {
    const char* name;
    void (*reach)(TextScreen&);
  };
  const Scroll scrolls[] = {
      {"LF on the last row", [](TextScreen& s) { s.Write('\n'); }},
      {"a new line", [](TextScreen& s) { s.NewLine(); }},
      {"CR LF in a text", [](TextScreen& s) { s.Write("\r\n"); }},
      {"a glyph in the last cell", [](TextScreen& s) {
         s.MoveCursor(WindowWidth(s), s.CursorRow());
         s.Write('x');
       }},
      {"a run of glyphs to the window's edge", [](TextScreen& s) {
         s.MoveCursor(1, s.CursorRow());
         s.WriteGlyphs(std::string(static_cast<size_t>(WindowWidth(s)), 'y'));
       }},
  };
  struct Window {
    int x1, y1, x2, y2;
  };
  const Window windows[] = {{1, 1, 80, 23}, {1, 1, 80, 25}, {1, 7, 80, 7}, {11, 3, 70, 20}, {30, 10, 30, 12}};
  for (const Window& w : windows) {
    for (const Scroll& scroll : scrolls) {
      SCOPED_TRACE(testing::Message() << "window " << w.x1 << "," << w.y1 << "-" << w.x2 << "," << w.y2 << ", "
                                      << scroll.name);
      TextScreen s;
      // Every row different, so a row that moves changes.
      for (int y = 1; y <= TextScreen::kRows; ++y)
        for (int x = 1; x <= TextScreen::kColumns; ++x) s.PutCell(x, y, Cell{static_cast<uint8_t>('A' + (x + 3 * y) % 26), 0x07});
      s.SetWindow(w.x1, w.y1, w.x2, w.y2);
      s.SetAttribute(0x1E);
      s.MoveCursor(1, w.y2 - w.y1 + 1);
      ShownCells shown(s);
      scroll.reach(s);
      ASSERT_EQ(s.CursorRow(), w.y2 - w.y1 + 1);
      ASSERT_EQ(s.CellAt(w.x1, w.y2), (Cell{' ', 0x1E}));  // it did scroll
      shown.Present(s);
      for (int y = 1; y <= TextScreen::kRows; ++y)
        for (int x = 1; x <= TextScreen::kColumns; ++x) ASSERT_EQ(shown.At(x, y), s.CellAt(x, y)) << x << "," << y;
    }
  }
}

TEST(TextScreen, ForegroundAboveFifteenSetsBlink) {
  TextScreen s;
  s.SetAttribute(0x10);
  s.SetForeground(15 + 128);
  EXPECT_EQ(s.Attribute(), 0x9F);
  s.SetForeground(4);
  EXPECT_EQ(s.Attribute(), 0x14);
  s.SetBackground(7);
  EXPECT_EQ(s.Attribute(), 0x74);
}

// A run of glyphs drawn whole: every length from every column, in a
// full-width and a narrow window, must leave the cells and the cursor
// exactly as drawing the glyphs one at a time does, and the cells around the
// run untouched.
bool SameCells(const TextScreen& a, const TextScreen& b) {
  for (int y = 1; y <= TextScreen::kRows; ++y)
    for (int x = 1; x <= TextScreen::kColumns; ++x)
      if (!(a.CellAt(x, y) == b.CellAt(x, y))) return false;
  return true;
}

TEST(TextScreen, GlyphRunsOfEveryLengthDrawAsOneAtATime) {
  struct Window {
    int x1, y1, x2, y2;
  };
  const Window windows[] = {{1, 1, 80, 23}, {11, 3, 50, 9}, {5, 2, 8, 4}};
  std::string glyphs;
  for (int i = 0; i < 170; ++i) glyphs.push_back(static_cast<char>(i % 2 ? 0xB0 + i % 48 : 'A' + i % 26));
  for (const Window& w : windows) {
    TextScreen before;
    before.SetAttribute(0x5A);
    for (int y = 1; y <= TextScreen::kRows; ++y)
      for (int x = 1; x <= TextScreen::kColumns; ++x) before.PutCell(x, y, Cell{static_cast<uint8_t>('a' + (x + y) % 26), 0x5A});
    before.SetWindow(w.x1, w.y1, w.x2, w.y2);
    before.SetAttribute(0x1E);
    for (int column : {1, 2, 3, 4, 7, 8, 9, 16, 17, 33, 40, 64, 65, 72, 73, 79, 80}) {
      if (column > w.x2 - w.x1 + 1) continue;
      for (size_t length = 0; length <= glyphs.size(); ++length) {
        TextScreen run = before, one = before;
        run.MoveCursor(column, 2);
        one.MoveCursor(column, 2);
        run.WriteGlyphs(std::string_view(glyphs).substr(0, length));
        for (size_t i = 0; i < length; ++i) one.Write(static_cast<uint8_t>(glyphs[i]));
        const auto where = [&] {
          return testing::Message() << "window " << w.x1 << "-" << w.x2 << ", column " << column << ", length " << length;
        };
        ASSERT_EQ(run.CursorColumn(), one.CursorColumn()) << where();
        ASSERT_EQ(run.CursorRow(), one.CursorRow()) << where();
        ASSERT_TRUE(SameCells(run, one)) << where();
      }
    }
  }
}

}  // namespace
