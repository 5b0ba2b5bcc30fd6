/*
 * Copies rectangles of the local screen to and from a buffer, row by row, and replays a saved full
 * screen as door output. SaveCallerScreen and RepaintCallerScreen work as a pair: the second needs
 * both the buffer and the CallerScreen from the same save.
 */
#include "door/runtime/screen_copy.h"

#include <string_view>

#include "door/runtime/door_context.h"
#include "door/runtime/door_output.h"
#include "host/host.h"

namespace door {

namespace {
constexpr int kRepaintRows = 23;
// The last row stops short of the corner so the caller's terminal never
// scrolls while it is repainted.
constexpr int kLastRowColumns = 78;
}  // namespace

// Both corners are included, so (1,1) to (10,3) fills 10 * 3 * 2 = 60 bytes, and the buffer must
// have room for them.
void SaveScreenRect(DoorContext& door, int x1, int y1, int x2, int y2, uint8_t* buffer) {
  const host::TextScreen& screen = door.host.Screen();
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      const host::Cell cell = screen.CellAt(x, y);
      *buffer++ = cell.character;
      *buffer++ = cell.attribute;
    }
}

void RestoreScreenRect(DoorContext& door, int x1, int y1, int x2, int y2, const uint8_t* buffer) {
  host::TextScreen& screen = door.host.Screen();
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      screen.PutCell(x, y, host::Cell{buffer[0], buffer[1]});
      buffer += 2;
    }
}

void RepaintCaller(DoorContext& door, const uint8_t* buffer) {
  // A colour code goes out only when the attribute changes. Starting from 0, the first cell with
  // another attribute sends one.
  uint8_t lastAttribute = 0;
  for (int row = 1; row <= kRepaintRows; ++row) {
    const int columns = row == kRepaintRows ? kLastRowColumns : host::TextScreen::kColumns;
    // Found from the row number, as the buffer holds full-width rows: row 3 starts 2 * kColumns *
    // 2 bytes in.
    const uint8_t* cell = buffer + (row - 1) * host::TextScreen::kColumns * 2;
    for (int column = 1; column <= columns; ++column, cell += 2) {
      const uint8_t attribute = cell[1];
      if (door.session.AnsiMode && attribute != lastAttribute) {
        lastAttribute = attribute;
        DoorWrite(door, AnsiColorCode(attribute));
      }
      const char character = static_cast<char>(cell[0]);
      DoorWrite(door, std::string_view(&character, 1));
    }
  }
}

CallerScreen SaveCallerScreen(DoorContext& door, uint8_t* buffer) {
  const host::TextScreen& screen = door.host.Screen();
  const CallerScreen saved{static_cast<int16_t>(screen.CursorColumn()),
                           static_cast<int16_t>(screen.CursorRow()), DoorForeground(door),
                           DoorBackground(door)};
  SaveScreenRect(door, 1, 1, host::TextScreen::kColumns, host::TextScreen::kRows, buffer);
  return saved;
}

void RepaintCallerScreen(DoorContext& door, const CallerScreen& saved, const uint8_t* buffer) {
  DoorSetColor(door, saved.foreground, saved.background);
  DoorClearScreen(door);
  RepaintCaller(door, buffer);
  // The repaint leaves the colour of the last cells sent in force, so the caller's own is set
  // again.
  DoorSetColor(door, saved.foreground, saved.background);
  DoorWrite(door, " \b");
  DoorGotoXY(door, saved.column, saved.row);
}

}  // namespace door
