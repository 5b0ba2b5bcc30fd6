#include "door/runtime/local_ansi.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "door/runtime/colour_digits.h"
#include "host/text_screen.h"

namespace door {

namespace {

constexpr uint8_t kEsc = 27;

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Takes the run of digits at the start of the text off it, as a 16-bit
// value (wrapping like the original arithmetic); no digits give 0.
uint16_t TakeLeadingNumber(std::string_view& text) {
  uint16_t value = 0;
  while (!text.empty() && IsDigit(static_cast<uint8_t>(text.front()))) {
    value = static_cast<uint16_t>(value * 10 + (text.front() - '0'));
    text.remove_prefix(1);
  }
  return value;
}

bool TakeSemicolon(std::string_view& text) {
  if (text.empty() || text.front() != ';') return false;
  text.remove_prefix(1);
  return true;
}

// A move to a computed position: only its low 8 bits count, and a position
// outside the window leaves the cursor where it is.
void MoveTo(host::TextScreen& screen, int column, int row) {
  screen.MoveCursor(static_cast<uint8_t>(column), static_cast<uint8_t>(row));
}

void MoveBy(host::TextScreen& screen, int columns, int rows) {
  MoveTo(screen, static_cast<int16_t>(screen.CursorColumn() + columns),
         static_cast<int16_t>(screen.CursorRow() + rows));
}

// ANSI colour digit to PC colour index: the digit table swaps blue and red,
// cyan and brown, so it is its own inverse.
constexpr bool DigitTableIsItsOwnInverse() {
  for (uint8_t i = 0; i < 8; ++i)
    if (kColourDigitTable[kColourDigitTable[i]] != i) return false;
  return true;
}
static_assert(DigitTableIsItsOwnInverse());

// What each colour parameter does to the attribute a: (a and keep) or set.
// Parameters from 48 on change nothing.
struct ColourChange {
  uint8_t keep = 0xFF;
  uint8_t set = 0x00;
};

constexpr std::array<ColourChange, 48> kColourChanges = [] {
  std::array<ColourChange, 48> changes{};
  changes[0] = {0x00, 0x07};
  changes[1] = {0xFF, 0x08};
  changes[5] = {0xFF, 0x80};
  for (uint8_t digit = 0; digit < 8; ++digit) {
    changes[30 + digit] = {0xF8, kColourDigitTable[digit]};
    changes[40 + digit] = {0x8F, static_cast<uint8_t>(kColourDigitTable[digit] << 4)};
  }
  return changes;
}();

uint8_t ApplyColourParameter(uint8_t a, uint16_t parameter) {
  if (parameter >= kColourChanges.size()) return a;
  const ColourChange change = kColourChanges[parameter];
  return static_cast<uint8_t>((a & change.keep) | change.set);
}

void Plain(host::TextScreen& screen, LocalAnsiState& state, uint8_t c) {
  switch (c) {
    case kEsc:
      state.Phase = AnsiPhase::kEscape;
      return;
    case 0:
      return;
    case 8:
    case 127:
      if (screen.CursorColumn() == 1) return;
      screen.Write(8);
      screen.Write(' ');
      screen.Write(8);
      return;
    case 9: {
      // Blanks to the next multiple of eight, or to the window's edge,
      // where the row wraps and the tab ends.
      static constexpr std::string_view kBlanks = "        ";
      const int toStop = 8 - (screen.CursorColumn() - 1) % 8;
      const int toEdge = screen.WindowRight() - screen.CursorScreenColumn() + 1;
      screen.WriteGlyphs(kBlanks.substr(0, static_cast<size_t>(std::min(toStop, toEdge))));
      return;
    }
    case 12:
      screen.ClearWindow();
      return;
    default:
      screen.Write(c);
  }
}

void Escape(host::TextScreen& screen, LocalAnsiState& state, uint8_t c) {
  if (c == '[') {
    state.Phase = AnsiPhase::kBracket;
    return;
  }
  screen.Write(kEsc);
  if (c == kEsc) return;  // the new ESC starts a sequence of its own
  screen.Write(c);
  state.Phase = AnsiPhase::kPlain;
}

// The sequences without a number (ESC "[" and their letter).
void Unnumbered(host::TextScreen& screen, LocalAnsiState& state, uint8_t c) {
  switch (c) {
    case 's':
      state.SavedColumn = static_cast<int16_t>(screen.CursorColumn());
      state.SavedRow = static_cast<int16_t>(screen.CursorRow());
      return;
    case 'u': MoveTo(screen, state.SavedColumn, state.SavedRow); return;
    case 'K': screen.ClearToEndOfLine(); return;
    case 'H':
    case 'F': MoveTo(screen, 1, 1); return;
    case 'A': MoveBy(screen, 0, -1); return;
    case 'B': MoveBy(screen, 0, 1); return;
    case 'C': MoveBy(screen, 1, 0); return;
    case 'D': MoveBy(screen, -1, 0); return;
    default: return;  // dropped with the sequence
  }
}

void Bracket(host::TextScreen& screen, LocalAnsiState& state, uint8_t c) {
  if (IsDigit(c)) {
    state.Phase = AnsiPhase::kParameters;
    state.Parameters.text[0] = static_cast<char>(c);
    state.Parameters.length = 1;
    return;
  }
  state.Phase = AnsiPhase::kPlain;
  Unnumbered(screen, state, c);
}

// Carries out a numbered sequence: the parameters (digits and ";") and its
// final character.
void Finish(host::TextScreen& screen, std::string_view parameters, uint8_t final) {
  std::string_view p = parameters;
  switch (final) {
    case 'H':
    case 'F': {
      const uint16_t row = TakeLeadingNumber(p);
      if (!TakeSemicolon(p)) {
        MoveTo(screen, 1, row);
        return;
      }
      if (p.empty() || !IsDigit(static_cast<uint8_t>(p.front()))) return;
      MoveTo(screen, TakeLeadingNumber(p), row);
      return;
    }
    case 'A': MoveBy(screen, 0, -static_cast<int16_t>(TakeLeadingNumber(p))); return;
    case 'B': MoveBy(screen, 0, static_cast<int16_t>(TakeLeadingNumber(p))); return;
    case 'C': MoveBy(screen, static_cast<int16_t>(TakeLeadingNumber(p)), 0); return;
    case 'D': MoveBy(screen, -static_cast<int16_t>(TakeLeadingNumber(p)), 0); return;
    case 'J':
      if (TakeLeadingNumber(p) == 2) screen.ClearWindow();
      return;
    case 'm': {
      // Each number between the semicolons in turn, an empty one as 0.
      uint8_t attribute = screen.Attribute();
      do attribute = ApplyColourParameter(attribute, TakeLeadingNumber(p));
      while (TakeSemicolon(p));
      screen.SetAttribute(attribute);
      return;
    }
    default: return;
  }
}

bool IsParameter(uint8_t c) { return IsDigit(c) || c == ';'; }

void Parameters(host::TextScreen& screen, LocalAnsiState& state, uint8_t c) {
  AnsiParameters& parameters = state.Parameters;
  if (IsParameter(c)) {
    if (parameters.length < AnsiParameters::kCapacity) parameters.text[parameters.length++] = static_cast<char>(c);
    return;
  }
  state.Phase = AnsiPhase::kPlain;
  Finish(screen, parameters.View(), c);
  parameters.length = 0;
}

}  // namespace

void LocalPutChar(host::TextScreen& screen, LocalAnsiState& state, uint8_t character) {
  switch (state.Phase) {
    case AnsiPhase::kPlain: Plain(screen, state, character); return;
    case AnsiPhase::kEscape: Escape(screen, state, character); return;
    case AnsiPhase::kBracket: Bracket(screen, state, character); return;
    case AnsiPhase::kParameters: Parameters(screen, state, character); return;
  }
}

namespace {

// The characters that Plain hands to the screen to be drawn as they are:
// all but ESC, NUL, BS, DEL, TAB, form feed, CR, LF and 7.
bool IsGlyph(uint8_t c) {
  switch (c) {
    case kEsc:
    case 0:
    case 8:
    case 127:
    case 9:
    case 12:
    case 13:
    case 10:
    case 7: return false;
    default: return true;
  }
}

}  // namespace

void LocalPutText(host::TextScreen& screen, LocalAnsiState& state, std::string_view text) {
  // A text of one or two characters (a key's echo, a line end) goes a
  // character at a time, so only the cells it changes are marked.
  if (text.size() <= 2) {
    for (const char c : text) LocalPutChar(screen, state, static_cast<uint8_t>(c));
    return;
  }
  size_t next = 0;
  while (next < text.size()) {
    if (state.Phase == AnsiPhase::kPlain) {
      size_t run = next;
      while (run < text.size() && IsGlyph(static_cast<uint8_t>(text[run]))) ++run;
      if (run > next) {
        screen.WriteGlyphs(text.substr(next, run - next));
        next = run;
        continue;
      }
    }
    LocalPutChar(screen, state, static_cast<uint8_t>(text[next++]));
  }
}

}  // namespace door
