#pragma once
// The sysop's status line on rows 24-25, drawn straight into the screen
// cells; the caller never sees it.

namespace door {

struct DoorContext;

void DoorStatusLine(DoorContext& door, bool clear);
void HideCursor(DoorContext& door);
void RestoreCursor(DoorContext& door);

}  // namespace door
