#include "door/runtime/door_output.h"

#include "door/runtime/door_session.h"
#include "door/runtime/local_ansi.h"
#include "door/runtime/serial_port.h"
#include "door/runtime/status_line.h"
#include "host/host.h"

namespace door {

namespace {

host::TextScreen& LocalScreen() { return host::ActiveHost().Screen(); }

}  // namespace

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

void LocalWrite(std::string_view text) {
  LocalPutText(LocalScreen(), LocalAnsi(), text);
}

void LocalSetColor(int16_t foreground, int16_t background) {
  LocalWrite(AnsiColorCode(static_cast<int16_t>(background * 16 + foreground)));
}

void LineWrite(std::string_view text) {
  PortSendText(text);
}

void DoorWrite(std::string_view text) {
  // All of it on the local screen before the first byte goes to the line.
  LocalWrite(text);
  if (Session().Remote()) LineWrite(text);
}

void DoorWriteLn(std::string_view text) {
  DoorWrite(text);
  // Taken after the text, so a colour inside it is the one restored.
  const uint8_t attribute = LocalScreen().Attribute();
  // The line end, and any scrolling it causes, happens in grey on black.
  DoorSetColor(7, 0);
  DoorWrite("\r\n");
  DoorSetColor(attribute & 0x0F, attribute >> 4);
}

void DoorWriteInt(int16_t value) { DoorWrite(std::to_string(value)); }

void DoorBell() {
  // Never both: a caller on line hears it, otherwise the sysop does.
  if (Session().Remote())
    LineWrite("\a");
  else
    LocalWrite("\a");
}

void DoorSetColor(int16_t foreground, int16_t background) {
  if (!Session().AnsiMode) return;
  const int16_t v = static_cast<int16_t>(background * 16 + foreground);
  LocalSetColor(foreground, background);
  if (Session().Remote()) LineWrite(AnsiColorCode(v));
}

int16_t DoorForeground() { return LocalScreen().Attribute() & 0x0F; }

int16_t DoorBackground() { return LocalScreen().Attribute() >> 4; }

void DoorClearScreen() {
  if (Session().AnsiMode)
    DoorWrite("\x1b[2J");
  else
    DoorWrite("\f");
  DoorStatusLine(false);
}

void DoorGotoXY(int16_t column, int16_t row) {
  if (!Session().AnsiMode) return;
  DoorWrite("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
}

void DoorPause(uint32_t milliseconds) {
  PortFlush();
  host::ActiveHost().Delay(milliseconds);
}

}  // namespace door
