#include "host/text_screen.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "host/byte_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {

TextScreen::TextScreen() {
  for (int y = 0; y < kRows; ++y) rowAt_[y] = static_cast<uint8_t>(y);
  MarkAllDirty();
}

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

namespace {

// CR, LF, BS and 7: the characters Write does not draw.
constexpr std::array<bool, 256> kMovesOnly = [] {
  std::array<bool, 256> table{};
  for (uint8_t c : {13, 10, 8, 7}) table[c] = true;
  return table;
}();

bool MovesOnly(uint8_t c) { return kMovesOnly[c]; }

// Cells of `count` characters in one attribute. Runs between colour codes
// are short, so a run is drawn in a few wide stores: the last store of a run
// that is not a whole number of them starts `width` cells before the run's
// end and draws some cells again with the same values.
void DrawRun(Cell* cells, const uint8_t* characters, std::ptrdiff_t count, uint8_t attribute) {
  std::ptrdiff_t i = 0;
  static_assert(std::is_trivially_copyable_v<Cell>);
#if defined(__SSE2__)
  // Eight or sixteen at a time: the characters interleaved with the attribute.
  if constexpr (sizeof(Cell) == 2) {
    const __m128i attributes = _mm_set1_epi8(static_cast<char>(attribute));
    const auto sixteenAt = [&](std::ptrdiff_t at) {
      const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(characters + at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + at), _mm_unpacklo_epi8(sixteen, attributes));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + at + 8), _mm_unpackhi_epi8(sixteen, attributes));
    };
    const auto eightAt = [&](std::ptrdiff_t at) {
      const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(characters + at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + at), _mm_unpacklo_epi8(eight, attributes));
    };
    if (count >= 16) {
      for (; i + 16 <= count; i += 16) sixteenAt(i);
      if (i < count) sixteenAt(count - 16);
      return;
    }
    if (count >= 8) {
      eightAt(0);
      eightAt(count - 8);
      return;
    }
  }
#endif
  if constexpr (std::endian::native == std::endian::little && sizeof(Cell) == 2) {
    // Four at a time where a cell is the character's byte and then the
    // attribute's: the four characters spread to every other byte of a
    // word, the attribute in the bytes between.
    const uint64_t attributes = 0x0100010001000100u * attribute;
    const auto fourAt = [&](std::ptrdiff_t at) {
      uint32_t four;
      std::memcpy(&four, characters + at, sizeof four);
      uint64_t spread = four;
      spread = (spread | (spread << 16)) & 0x0000FFFF0000FFFFu;
      spread = (spread | (spread << 8)) & 0x00FF00FF00FF00FFu;
      spread |= attributes;
      // Cell is trivially copyable; only its default values make it look
      // otherwise to the compiler's warning.
      std::memcpy(static_cast<void*>(cells + at), &spread, sizeof spread);
    };
    if (count >= 4) {
      for (; i + 4 <= count; i += 4) fourAt(i);
      if (i < count) fourAt(count - 4);
      return;
    }
  }
  for (; i < count; ++i) cells[i] = Cell{characters[i], attribute};
}

}  // namespace

void TextScreen::Write(std::string_view text) {
  const uint8_t* next = reinterpret_cast<const uint8_t*>(text.data());
  const uint8_t* const end = next + text.size();
  while (next < end) {
    // CR, LF, BS and 7 are all below 14.
    const uint8_t* const run = FindSpecialByte(
        next, end, [](uint64_t word) { return AnyByteBelow(word, 14); }, MovesOnly);
    WriteGlyphs(std::string_view(reinterpret_cast<const char*>(next), static_cast<size_t>(run - next)));
    if (run == end) return;
    Write(*run);
    next = run + 1;
  }
}

void TextScreen::WriteGlyphs(std::string_view glyphs) {
  const uint8_t* next = reinterpret_cast<const uint8_t*>(glyphs.data());
  const uint8_t* const end = next + glyphs.size();
  while (next < end) {
    // The characters that fit in the window's row from the cursor on, in
    // one pass. Held in locals: stores through the byte pointers could
    // otherwise change them, and the compiler would load them for every cell.
    const std::ptrdiff_t drawn = std::min<std::ptrdiff_t>(right_ - cursorX_ + 1, end - next);
    DrawRun(RowCells(cursorY_) + (cursorX_ - 1), next, drawn, attribute_);
    // The row counts as changed whole, as after a scroll: marking each cell,
    // or comparing it first, costs more than the console's redraw of the
    // row (its own comparison keeps what goes to the terminal small).
    rowDirty_[cursorY_ - 1] = true;
    anyDirty_ = true;
    next += drawn;
    cursorX_ += static_cast<int>(drawn);
    if (cursorX_ > right_) {
      cursorX_ = left_;
      LineFeed();
    }
  }
}

void TextScreen::LineFeed() {
  if (cursorY_ < bottom_) {
    ++cursorY_;
  } else {
    ScrollWindowUp();
  }
}

void TextScreen::ScrollWindowUp() {
  // Every line feed at the bottom comes here. In a window as wide as the
  // screen the rows change places and the one that comes in is blanked; the
  // window is marked whole (the console's own comparison keeps the redraw
  // small).
  const Cell blank{' ', attribute_};
  if (left_ == 1 && right_ == kColumns) {
    const uint8_t leaving = rowAt_[top_ - 1];
    std::memmove(&rowAt_[top_ - 1], &rowAt_[top_], static_cast<size_t>(bottom_ - top_));
    rowAt_[bottom_ - 1] = leaving;
    cells_[leaving].fill(blank);
    std::fill(rowDirty_.begin() + (top_ - 1), rowDirty_.begin() + bottom_, true);
    anyDirty_ = true;
    return;
  }
  for (int y = top_; y < bottom_; ++y) StoreCells(y, left_, right_, RowCells(y + 1), Cell{});
  StoreCells(bottom_, left_, right_, nullptr, blank);
}

void TextScreen::StoreCells(int y, int x1, int x2, const Cell* source, Cell fill) {
  Cell* const first = RowCells(y) + (x1 - 1);
  Cell* const last = RowCells(y) + x2;
  if (source) {
    const Cell* const from = source + (x1 - 1);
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
  anyDirty_ = true;
}

}  // namespace host
