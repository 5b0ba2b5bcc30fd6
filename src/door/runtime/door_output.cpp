#include "door/runtime/door_output.h"

#include <algorithm>
#include <array>

#include "door/runtime/colour_digits.h"
#include "door/runtime/door_context.h"
#include "door/runtime/local_ansi.h"
#include "door/runtime/serial_port.h"
#include "door/runtime/status_line.h"
#include "host/host.h"

namespace door {

namespace {

// A text for each of the 256 values of an attribute's low 8 bits, made once.
template <size_t kMax>
struct AttributeTexts {
  std::array<std::array<char, kMax>, 256> text{};
  std::array<uint8_t, 256> length{};

  constexpr void Append(int v, std::string_view piece) {
    for (char c : piece) text[v][length[v]++] = c;
  }
  constexpr std::string_view Of(uint8_t v) const { return {text[v].data(), length[v]}; }
};

// The colour code of every attribute.
constexpr size_t kColourCodeMax = 16;

constexpr AttributeTexts<kColourCodeMax> kColourCodes = [] {
  AttributeTexts<kColourCodeMax> codes;
  for (int v = 0; v < 256; ++v) {
    const char foreground[] = {static_cast<char>('0' + kColourDigitTable[v & 7]), 0};
    const char background[] = {static_cast<char>('0' + kColourDigitTable[(v >> 4) & 7]), 0};
    // The reset comes first, so every code sets the whole colour state.
    codes.Append(v, "\x1b[0");
    if (v & 0x80) codes.Append(v, ";5");
    if (v & 0x08) codes.Append(v, ";1");
    codes.Append(v, ";3");
    codes.Append(v, foreground);
    codes.Append(v, ";4");
    codes.Append(v, background);
    codes.Append(v, "m");
  }
  return codes;
}();

std::string_view ColourCodeOf(uint8_t attribute) { return kColourCodes.Of(attribute); }

// What DoorWriteLn sends after the text to an ANSI caller, for each colour
// the text leaves: the grey on black of the line end, CR LF, that colour.
constexpr AttributeTexts<2 * kColourCodeMax + 2> kAnsiLineEnds = [] {
  AttributeTexts<2 * kColourCodeMax + 2> ends;
  for (int v = 0; v < 256; ++v) {
    ends.Append(v, kColourCodes.Of(0x07));
    ends.Append(v, "\r\n");
    ends.Append(v, kColourCodes.Of(static_cast<uint8_t>(v)));
  }
  return ends;
}();

}  // namespace

std::string AnsiColorCode(int16_t attributeValue) {
  return std::string(ColourCodeOf(static_cast<uint8_t>(attributeValue)));
}

void LocalWrite(DoorContext& door, std::string_view text) {
  LocalPutText(door.host.Screen(), door.localAnsi, text);
}

void LocalSetColor(DoorContext& door, int16_t foreground, int16_t background) {
  const uint8_t attribute = static_cast<uint8_t>(background * 16 + foreground);
  // Between sequences the code's only effect is the attribute it stands
  // for: set it without building the code and reading it back. Inside an
  // unfinished sequence the code goes through the interpreter.
  if (door.localAnsi.InSequence())
    LocalWrite(door, ColourCodeOf(attribute));
  else
    door.host.Screen().SetAttribute(attribute);
}

uint8_t LocalLineEnd(DoorContext& door, bool grey) {
  host::TextScreen& screen = door.host.Screen();
  // Taken after the text, so a colour inside it is the one restored.
  const uint8_t attribute = screen.Attribute();
  // The line end, and any scrolling it causes, happens in grey on black:
  // DoorSetColor 7 on 0, CR LF, DoorSetColor of the colour before.
  if (door.localAnsi.InSequence()) {
    if (grey) LocalSetColor(door, 7, 0);
    LocalWrite(door, "\r\n");
    if (grey) LocalSetColor(door, attribute & 0x0F, attribute >> 4);
    return attribute;
  }
  // Between sequences the colours are the attribute alone, and CR and LF
  // go to the screen as they are.
  if (grey) screen.SetAttribute(0x07);
  screen.NewLine();
  screen.SetAttribute(attribute);
  return attribute;
}

void LineWrite(DoorContext& door, std::string_view text) {
  PortSendText(door, text);
}

void DoorWrite(DoorContext& door, std::string_view text) {
  // All of it on the local screen before the first byte goes to the line.
  LocalWrite(door, text);
  if (door.session.Remote()) LineWrite(door, text);
}

void DoorWriteLn(DoorContext& door, std::string_view text) {
  LocalWrite(door, text);
  const bool ansi = door.session.AnsiMode;
  const uint8_t attribute = LocalLineEnd(door, ansi);
  if (!door.session.Remote()) return;
  // Drawn step by step, and sent to the line as one text: the text and its
  // line end, as DoorWrite and DoorSetColor would send them.
  PortSendText(door, text, ansi ? kAnsiLineEnds.Of(attribute) : std::string_view("\r\n"));
}

void DoorWriteInt(DoorContext& door, int16_t value) { DoorWrite(door, std::to_string(value)); }

void DoorBell(DoorContext& door) {
  // Never both: a caller on line hears it, otherwise the sysop does.
  if (door.session.Remote())
    LineWrite(door, "\a");
  else
    LocalWrite(door, "\a");
}

void DoorSetColor(DoorContext& door, int16_t foreground, int16_t background) {
  if (!door.session.AnsiMode) return;
  LocalSetColor(door, foreground, background);
  if (door.session.Remote()) LineWrite(door, ColourCodeOf(static_cast<uint8_t>(background * 16 + foreground)));
}

int16_t DoorForeground(DoorContext& door) { return door.host.Screen().Attribute() & 0x0F; }

int16_t DoorBackground(DoorContext& door) { return door.host.Screen().Attribute() >> 4; }

void DoorClearScreen(DoorContext& door) {
  if (door.session.AnsiMode)
    DoorWrite(door, kAnsiClearAndHome);
  else
    DoorWrite(door, "\f");
  DoorStatusLine(door, false);
}

void DoorGotoXY(DoorContext& door, int16_t column, int16_t row) {
  if (!door.session.AnsiMode) return;
  DoorWrite(door, "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
}

void DoorPause(DoorContext& door, uint32_t milliseconds) {
  PortFlush(door);
  door.host.Delay(milliseconds);
}

}  // namespace door
