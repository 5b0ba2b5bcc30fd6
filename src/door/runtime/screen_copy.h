#pragma once
// Copies of the local screen's cells, as the PC's screen memory held them:
// per cell the character and then its attribute.

#include <cstdint>

namespace door {

struct DoorContext;

void SaveScreenRect(DoorContext& door, int x1, int y1, int x2, int y2, uint8_t* buffer);
void RestoreScreenRect(DoorContext& door, int x1, int y1, int x2, int y2, const uint8_t* buffer);
// Sends rows 1-23 of a saved screen through DoorWrite (row 23 to column 78).
void RepaintCaller(DoorContext& door, const uint8_t* buffer);

// The caller's screen as the sysop takes it over (chat, shell): the cursor in
// the door window and the caller's colour, beside the cells saved whole.
struct CallerScreen {
  int16_t column;
  int16_t row;
  int16_t foreground;
  int16_t background;
};
// Notes the cursor and the colour, and saves all 25 rows into `buffer`.
CallerScreen SaveCallerScreen(DoorContext& door, uint8_t* buffer);
// Gives the caller the saved screen back: cleared and repainted in its
// colour, then the cursor where it was.
void RepaintCallerScreen(DoorContext& door, const CallerScreen& saved, const uint8_t* buffer);

}  // namespace door
