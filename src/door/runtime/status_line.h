#pragma once
// The sysop's status line on rows 24-25, drawn straight into the screen
// cells; the caller never sees it.

namespace door {

void DoorStatusLine(bool clear);
void HideCursor();
void RestoreCursor();

}  // namespace door
