#include "door/runtime/status_line.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "door/runtime/door_context.h"
#include "door/runtime/door_time.h"
#include "host/host.h"

namespace door {

namespace {

constexpr uint8_t kStatusAttribute = 0x70;
constexpr int kFirstStatusRow = 24;
constexpr int kSecondStatusRow = 25;

// Writes straight into the status row's cells. Text that would pass column
// 80 is cut there: the status rows never wrap and never scroll.
void PutText(host::TextScreen& screen, int column, int row, std::string_view text) {
  for (char c : text) {
    if (column > host::TextScreen::kColumns) return;
    screen.PutCell(column, row, host::Cell{static_cast<uint8_t>(c), kStatusAttribute});
    ++column;
  }
}

// A number right-aligned in three columns; longer numbers take their room.
std::string ThreeColumns(int16_t value) {
  std::string text = std::to_string(value);
  if (text.size() < 3) text.insert(0, 3 - text.size(), ' ');
  return text;
}

// The time left has four columns (77-80) for its figure: minutes while they
// fit (as three columns right-aligned, and a fourth digit in column 80);
// else whole hours with "h", else whole days with "d", the rest dropped as
// it is for minutes, so the figure is never a cut-off number.
std::string TimeLeftFigure(int16_t minutes) {
  constexpr size_t kRoom = 4;
  std::string text = ThreeColumns(minutes);
  if (text.size() <= kRoom) return text;
  text = std::to_string(minutes / 60) + "h";
  if (text.size() <= kRoom) return text;
  return std::to_string(minutes / (24 * 60)) + "d";
}

// The time left ends its row and can lose a digit (F6 from 1,000 to 995):
// written up to column 80, so that none of the old digits stays behind.
void PutTimeLeft(host::TextScreen& screen, const std::string& text) {
  constexpr int kColumn = 66;
  std::string field = text;
  field.resize(std::max<size_t>(text.size(), host::TextScreen::kColumns - kColumn + 1), ' ');
  PutText(screen, kColumn, kSecondStatusRow, field);
}

// Centred on a column: starts at centre - (length div 2).
int CentredAt(int centre, std::string_view text) {
  return centre - static_cast<int>(text.size() / 2);
}

void BlankStatusRows(host::TextScreen& screen) {
  for (int row = kFirstStatusRow; row <= kSecondStatusRow; ++row)
    for (int column = 1; column <= host::TextScreen::kColumns; ++column)
      screen.PutCell(column, row, host::Cell{' ', kStatusAttribute});
}

void DrawCallerLayout(DoorContext& door, host::TextScreen& screen) {
  const DoorSession& s = door.session;
  PutText(screen, 2, kFirstStatusRow, s.CallerName + " ");
  PutText(screen, CentredAt(40, s.ProgramName), kFirstStatusRow, s.ProgramName);
  PutText(screen, 66, kFirstStatusRow, "Time On  : " + ThreeColumns(MinutesOn(door)));

  PutText(screen, 2, kSecondStatusRow, "Security Level: " + std::to_string(s.SecurityLevel));
  PutText(screen, 33, kSecondStatusRow, "[HOME] For Help");
  const std::string speed = s.BaudRate != 0 ? "(" + std::to_string(s.BaudRate) + ")" : "(LOCAL)";
  PutText(screen, CentredAt(55, speed), kSecondStatusRow, speed);
  PutTimeLeft(screen, "Time Left :" + TimeLeftFigure(MinutesLeft(door)));
}

void DrawHelpLayout(host::TextScreen& screen) {
  PutText(screen, 2, kFirstStatusRow, "[F6] Take 5 Minutes");
  PutText(screen, 30, kFirstStatusRow, "[ALT]+[D] Drop To DOS");
  PutText(screen, 65, kFirstStatusRow, "[F9] Quit Door");
  PutText(screen, 2, kSecondStatusRow, "[F7] Give 5 Minutes");
  PutText(screen, 30, kSecondStatusRow, "[F10] Chat Mode");
}

// The cursor's visibility, remembered the first time it is needed.
void RememberCursorVisibility(DoorContext& door) {
  std::optional<bool>& remembered = door.runtime.RememberedCursorVisible;
  if (!remembered) remembered = door.host.Screen().CursorVisible();
}

}  // namespace

void HideCursor(DoorContext& door) {
  RememberCursorVisibility(door);
  door.host.Screen().SetCursorVisible(false);
}

void RestoreCursor(DoorContext& door) {
  RememberCursorVisibility(door);
  door.host.Screen().SetCursorVisible(*door.runtime.RememberedCursorVisible);
}

void DoorStatusLine(DoorContext& door, bool clear) {
  HideCursor(door);
  // The texts go into the cells directly, so the door window, its cursor
  // and its colour are never touched.
  host::TextScreen& screen = door.host.Screen();
  if (clear) BlankStatusRows(screen);
  if (door.runtime.StatusHelp)
    DrawHelpLayout(screen);
  else
    DrawCallerLayout(door, screen);
  RestoreCursor(door);
}

}  // namespace door
