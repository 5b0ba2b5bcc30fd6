#include "door/runtime/door_output.h"

#include "door/runtime/colour_digits.h"
#include "door/runtime/door_context.h"
#include "door/runtime/local_ansi.h"
#include "door/runtime/serial_port.h"
#include "door/runtime/status_line.h"
#include "host/host.h"

namespace door {

std::string AnsiColorCode(int16_t attributeValue) {
  const uint16_t v = static_cast<uint16_t>(attributeValue);
  // The reset comes first, so every code sets the whole colour state.
  std::string code = "\x1b[0";
  if (v & 0x80) code += ";5";
  if (v & 0x08) code += ";1";
  code += ";3";
  code += static_cast<char>('0' + kColourDigitTable[v & 7]);
  code += ";4";
  code += static_cast<char>('0' + kColourDigitTable[(v >> 4) & 7]);
  code += 'm';
  return code;
}

void LocalWrite(DoorContext& door, std::string_view text) {
  LocalPutText(door.host.Screen(), door.localAnsi, text);
}

void LocalSetColor(DoorContext& door, int16_t foreground, int16_t background) {
  LocalWrite(door, AnsiColorCode(static_cast<int16_t>(background * 16 + foreground)));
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
  DoorWrite(door, text);
  // Taken after the text, so a colour inside it is the one restored.
  const uint8_t attribute = door.host.Screen().Attribute();
  // The line end, and any scrolling it causes, happens in grey on black.
  DoorSetColor(door, 7, 0);
  DoorWrite(door, "\r\n");
  DoorSetColor(door, attribute & 0x0F, attribute >> 4);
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
  const int16_t v = static_cast<int16_t>(background * 16 + foreground);
  LocalSetColor(door, foreground, background);
  if (door.session.Remote()) LineWrite(door, AnsiColorCode(v));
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
