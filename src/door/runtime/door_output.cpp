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

// The colour code of every attribute, made once: a code depends on the
// attribute value's low 8 bits only.
constexpr size_t kColourCodeMax = 16;

struct ColourCodes {
  std::array<std::array<char, kColourCodeMax>, 256> text{};
  std::array<uint8_t, 256> length{};
};

constexpr ColourCodes kColourCodes = [] {
  ColourCodes codes;
  for (int v = 0; v < 256; ++v) {
    std::array<char, kColourCodeMax>& code = codes.text[v];
    uint8_t n = 0;
    auto append = [&](const char* piece) {
      while (*piece) code[n++] = *piece++;
    };
    // The reset comes first, so every code sets the whole colour state.
    append("\x1b[0");
    if (v & 0x80) append(";5");
    if (v & 0x08) append(";1");
    append(";3");
    code[n++] = static_cast<char>('0' + kColourDigitTable[v & 7]);
    append(";4");
    code[n++] = static_cast<char>('0' + kColourDigitTable[(v >> 4) & 7]);
    code[n++] = 'm';
    codes.length[v] = n;
  }
  return codes;
}();

std::string_view ColourCodeOf(uint8_t attribute) {
  return {kColourCodes.text[attribute].data(), kColourCodes.length[attribute]};
}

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
  // Taken after the text, so a colour inside it is the one restored.
  const uint8_t attribute = door.host.Screen().Attribute();
  // The line end, and any scrolling it causes, happens in grey on black:
  // DoorSetColor 7 on 0, CR LF, DoorSetColor of the colour before.
  const bool ansi = door.session.AnsiMode;
  std::array<char, 2 * kColourCodeMax + 2> lineEnd;
  size_t length = 0;
  auto add = [&](std::string_view bytes) {
    std::copy(bytes.begin(), bytes.end(), lineEnd.begin() + length);
    length += bytes.size();
  };
  if (ansi) {
    LocalSetColor(door, 7, 0);
    add(ColourCodeOf(0x07));
  }
  LocalWrite(door, "\r\n");
  add("\r\n");
  if (ansi) {
    LocalSetColor(door, attribute & 0x0F, attribute >> 4);
    add(ColourCodeOf(attribute));
  }
  if (!door.session.Remote()) return;
  // Drawn step by step, and sent to the line as one piece: the text and
  // its line end, as DoorWrite and DoorSetColor would send them.
  std::array<char, 512> whole;
  if (text.size() + length > whole.size()) {
    LineWrite(door, text);
    LineWrite(door, std::string_view(lineEnd.data(), length));
    return;
  }
  std::copy(text.begin(), text.end(), whole.begin());
  std::copy_n(lineEnd.begin(), length, whole.begin() + text.size());
  LineWrite(door, std::string_view(whole.data(), text.size() + length));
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
