#pragma once
// Caller output: one character stream for both screens. The local screen
// renders it through the local ANSI interpreter; when a caller is on line
// (BaudRate not 0) the same bytes go to the line.

#include <cstdint>
#include <string>
#include <string_view>

namespace door {

struct DoorContext;

void DoorWrite(DoorContext& door, std::string_view text);
void DoorWriteLn(DoorContext& door, std::string_view text);
void DoorWriteInt(DoorContext& door, int16_t value);
void DoorBell(DoorContext& door);
void DoorSetColor(DoorContext& door, int16_t foreground, int16_t background);
int16_t DoorForeground(DoorContext& door);
int16_t DoorBackground(DoorContext& door);
void DoorClearScreen(DoorContext& door);
void DoorGotoXY(DoorContext& door, int16_t column, int16_t row);
// Every pause of the door: sends what is buffered for the line, then sleeps.
void DoorPause(DoorContext& door, uint32_t milliseconds);

// Building blocks inside the runtime.
std::string AnsiColorCode(int16_t attributeValue);
void LocalWrite(DoorContext& door, std::string_view text);
void LocalSetColor(DoorContext& door, int16_t foreground, int16_t background);
// DoorWriteLn's line end on the local screen: CR LF, in grey on black when
// `grey` (an ANSI caller's line end), the colour before it restored after
// it. Returns that colour's attribute.
uint8_t LocalLineEnd(DoorContext& door, bool grey);
void LineWrite(DoorContext& door, std::string_view text);

// How the door clears an ANSI caller's screen: the clear, then the cursor
// home, which only a DOS or BBS terminal does as part of the clear (an
// xterm-like one leaves the cursor where it was).
inline constexpr char kAnsiClearAndHome[] = "\x1b[2J\x1b[H";

}  // namespace door
