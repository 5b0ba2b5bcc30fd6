#include "door/runtime/local_ansi.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "door/runtime/colour_digits.h"
#include "host/byte_scan.h"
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

uint8_t Changed(uint8_t attribute, ColourChange change) {
  return static_cast<uint8_t>((attribute & change.keep) | change.set);
}

uint8_t ApplyColourParameter(uint8_t a, uint16_t parameter) {
  return parameter < kColourChanges.size() ? Changed(a, kColourChanges[parameter]) : a;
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

// The parameters of a colour sequence (digits and ";" only) read one by
// one: each number between the semicolons changes the attribute in turn, an
// empty one as 0.
class ColourParameters {
 public:
  explicit ColourParameters(uint8_t attribute) : attribute_(attribute) {}
  void Take(uint8_t c) {
    if (c == ';') {
      attribute_ = ApplyColourParameter(attribute_, number_);
      number_ = 0;
    } else {
      number_ = static_cast<uint16_t>(number_ * 10 + (c - '0'));
    }
  }
  // The attribute once the sequence ends here.
  uint8_t Attribute() const { return ApplyColourParameter(attribute_, number_); }

 private:
  uint8_t attribute_;
  uint16_t number_ = 0;
};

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
      ColourParameters colour(screen.Attribute());
      for (const char c : p) colour.Take(static_cast<uint8_t>(c));
      screen.SetAttribute(colour.Attribute());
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
// The characters that Plain hands to the screen unchanged, and of those the
// ones the screen draws as glyphs (not CR, LF or 7).
constexpr std::array<bool, 256> kDrawnAsIs = [] {
  std::array<bool, 256> table{};
  table.fill(true);
  for (uint8_t c : {kEsc, uint8_t{0}, uint8_t{8}, uint8_t{127}, uint8_t{9}, uint8_t{12}}) table[c] = false;
  return table;
}();

constexpr std::array<bool, 256> kGlyph = [] {
  std::array<bool, 256> table = kDrawnAsIs;
  for (uint8_t c : {uint8_t{13}, uint8_t{10}, uint8_t{7}}) table[c] = false;
  return table;
}();

bool DrawnAsIs(uint8_t c) { return kDrawnAsIs[c]; }

// The glyphs from `next` on, in the text from `begin` to `end`; every
// character that is not one is below 14, ESC or DEL.
const uint8_t* GlyphRunEnd(const uint8_t* begin, const uint8_t* next, const uint8_t* end) {
  // The byte at `next` is looked at first: after a run it is most often the
  // ESC of a colour code or the CR that ends the line.
  while (next < end && kGlyph[*next]) next = host::FindControlCandidate(begin, next + 1, end);
  return next;
}

#if defined(__SSE2__)
// The first of the candidates in `mask` (a bit for each byte from `from`
// on) that is no glyph, or nullptr.
[[gnu::always_inline]] inline const uint8_t* FirstControl(const uint8_t* from, unsigned mask) {
  for (; mask != 0; mask &= mask - 1) {
    const uint8_t* const candidate = from + __builtin_ctz(mask);
    if (!kGlyph[*candidate]) return candidate;
  }
  return nullptr;
}
#endif

// GlyphRunEnd for a run that is most often short: sixteen bytes at a time
// from `next`, and the sixteen that end the text for its last piece.
[[gnu::always_inline]] inline const uint8_t* ShortGlyphRunEnd(const uint8_t* begin, const uint8_t* next,
                                                              const uint8_t* end) {
#if defined(__SSE2__)
  while (end - next >= 16) {
    if (const uint8_t* control = FirstControl(next, host::ControlCandidateMask(next))) return control;
    next += 16;
  }
  if (end - begin >= 16) {
    const unsigned offset = static_cast<unsigned>(16 - (end - next));
    const uint8_t* const control = FirstControl(next, host::ControlCandidateMask(end - 16) >> offset);
    return control ? control : end;
  }
#endif
  return GlyphRunEnd(begin, next, end);
}

// A sequence that starts at `next` (an ESC, outside any sequence) and ends
// before `end`, carried out at once with the same effect as character by
// character. Returns where the text goes on, or nullptr when the sequence
// is not whole in the text (it is then collected as it comes).
const uint8_t* WholeSequence(host::TextScreen& screen, LocalAnsiState& state, const uint8_t* next,
                             const uint8_t* end) {
  if (end - next < 3 || next[1] != '[') return nullptr;
  const uint8_t* const first = next + 2;
  if (!IsDigit(*first)) {
    Unnumbered(screen, state, *first);
    return first + 1;
  }
  // Read once: on the way to the final character the parameters are also
  // taken as a colour, which is what nearly every sequence turns out to be.
  ColourParameters colour(screen.Attribute());
  const uint8_t* final = first;
  for (; final < end && IsParameter(*final); ++final) colour.Take(*final);
  if (final == end) return nullptr;
  const size_t length = static_cast<size_t>(final - first);
  if (*final == 'm' && length <= AnsiParameters::kCapacity) {
    screen.SetAttribute(colour.Attribute());
  } else {
    const size_t kept = std::min<size_t>(length, AnsiParameters::kCapacity);
    Finish(screen, std::string_view(reinterpret_cast<const char*>(first), kept), *final);
  }
  return final + 1;
}

// What each number of one or two digits does as a colour parameter.
constexpr std::array<ColourChange, 100> kShortNumberChanges = [] {
  std::array<ColourChange, 100> changes{};
  for (size_t n = 0; n < kColourChanges.size(); ++n) changes[n] = kColourChanges[n];
  return changes;
}();

// The most bytes a short colour code is read from: ESC, "[", at most
// fifteen parameter characters and the "m".
constexpr std::ptrdiff_t kShortCodeBytes = 18;

// The usual colour code, whole in the text from `at` (its ESC) to `end`:
// numbers of one or two digits and at most fifteen parameter characters.
// Returns where the text goes on after it, with `attribute` changed as the
// code changes it; anything else gives nullptr and is left to WholeSequence
// and the collecting of a sequence, which read every code the long way.
// With kShortCodeBytes in the text from `at` the bytes are read without
// looking at `end`; near the end each read is kept inside the text.
template <bool kNearTheEnd>
[[gnu::always_inline]] inline const uint8_t* ShortColourCodeAt(const uint8_t* at, const uint8_t* end,
                                                               uint8_t& attribute) {
  const uint8_t* p = at + 2;
  // Where the last number may start; near the end, also where its first two
  // bytes are in the text.
  const uint8_t* const last = kNearTheEnd ? std::min(at + kShortCodeBytes - 2, end - 1) : at + kShortCodeBytes - 2;
  uint8_t a = attribute;
  for (;;) {
    unsigned number = static_cast<unsigned>(p[0] - '0');
    if (number > 9) return nullptr;
    const unsigned second = static_cast<unsigned>(p[1] - '0');
    if (second <= 9) {
      if (kNearTheEnd && p + 2 == end) return nullptr;  // cut off after two digits
      number = number * 10 + second;
      p += 2;
    } else {
      p += 1;
    }
    a = Changed(a, kShortNumberChanges[number]);
    if (*p == 'm') {
      attribute = a;
      return p + 1;
    }
    if (*p != ';' || ++p >= last) return nullptr;
  }
}

// A short colour code at `at` (an ESC), wherever it falls in the text.
[[gnu::always_inline]] inline const uint8_t* TakeColourCode(const uint8_t* at, const uint8_t* end, uint8_t& attribute) {
  if (end - at < 4 || at[1] != '[') return nullptr;
  return end - at >= kShortCodeBytes ? ShortColourCodeAt<false>(at, end, attribute)
                                     : ShortColourCodeAt<true>(at, end, attribute);
}

// Outside any sequence: glyph runs, colour codes and carriage returns, as
// long as the cursor stays in its row, drawn with the row held. Returns
// where something else begins (or the text ends).
const uint8_t* DrawInRow(host::TextScreen& screen, const uint8_t* begin, const uint8_t* next, const uint8_t* end) {
  host::TextScreen::RowPen pen = screen.TakeRowPen();
  uint8_t attribute = pen.attribute;
  while (next < end) {
    const uint8_t* const run = ShortGlyphRunEnd(begin, next, end);
    if (run > next) {
      if (run - next >= pen.CellsLeft()) break;  // it wraps: the screen's own write
      pen.Draw(next, run - next);
      next = run;
      if (next == end) break;
    }
    if (*next == '\r') {
      pen.CarriageReturn();
      ++next;
    } else if (const uint8_t* after = *next == kEsc ? TakeColourCode(next, end, attribute) : nullptr) {
      next = after;
      pen.attribute = attribute;
    } else {
      break;
    }
  }
  screen.ReturnRowPen(pen);
  return next;
}

}  // namespace

void LocalPutText(host::TextScreen& screen, LocalAnsiState& state, std::string_view text) {
  const uint8_t* const begin = reinterpret_cast<const uint8_t*>(text.data());
  const uint8_t* const end = begin + text.size();
  const uint8_t* next = begin;
  if (text.size() <= 2) {  // a line end, one character: the screen's own write
    for (; next < end; ++next) {
      if (state.Phase == AnsiPhase::kPlain && DrawnAsIs(*next))
        screen.Write(*next);
      else
        LocalPutChar(screen, state, *next);
    }
    return;
  }
  while (next < end) {
    if (state.Phase == AnsiPhase::kPlain) {
      next = DrawInRow(screen, begin, next, end);
      if (next == end) return;
      const uint8_t* const run = GlyphRunEnd(begin, next, end);
      if (run > next) {  // a run that wraps
        screen.WriteGlyphs(std::string_view(reinterpret_cast<const char*>(next), static_cast<size_t>(run - next)));
        next = run;
        continue;
      }
      if (DrawnAsIs(*next)) {  // LF or 7, which the screen itself carries out
        screen.Write(*next++);
        continue;
      }
      if (*next == kEsc) {
        if (const uint8_t* after = WholeSequence(screen, state, next, end)) {
          next = after;
          continue;
        }
      }
    }
    LocalPutChar(screen, state, *next++);
  }
}

}  // namespace door
