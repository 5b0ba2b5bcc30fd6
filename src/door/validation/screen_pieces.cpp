/*
 * Builds the boxed lines as strings and sends them to the caller, together with the prompts and
 * text pages that the other screens reuse. The string functions set no colour, and TitleBox uses
 * whichever one is current, so its callers choose the colour first. MenuHeading, ClosingBar and
 * PressEnterPrompt set their own.
 */
#include "door/validation/screen_pieces.h"

#include "door/runtime/door_context.h"
#include "door/runtime/door_input.h"
#include "door/runtime/door_output.h"
#include "door/runtime/file_display.h"
#include "host/host.h"
#include "shared/cp437_boxes.h"
#include "shared/dos_text.h"

namespace door {

namespace {

constexpr int kBoxInside = 77;
constexpr char kDoubleVertical = shared::kDoubleBox.vertical;

}  // namespace

std::string TopBorder() { return shared::BoxTop(shared::kDoubleBox, kBoxInside); }

std::string BottomBorder() { return shared::BoxBottom(shared::kDoubleBox, kBoxInside); }

std::string TitleLine() {
  // The character is made a string first, because adding a char to a literal would move the
  // pointer instead of joining text.
  std::string line = std::string(1, kDoubleVertical) + " Tollmark.";
  // The line has 11 characters here and is padded to 67; the 11 of "Validation " and the border
  // bring it to 79.
  line.resize(67, ' ');  // "Validation" starts in column 68
  line += "Validation ";
  line += kDoubleVertical;
  return line;
}

std::string CentredBoxLine(const std::string& text) {
  // Signed, so that a text longer than 77 gives a negative value and no blanks instead of wrapping
  // round; such a line is wider than the box. A text of 12 leaves 65: 32 right, 33 left.
  const int free = kBoxInside - static_cast<int>(text.size());
  const int right = free > 0 ? free / 2 : 0;
  const int left = free > 0 ? free - right : 0;
  return kDoubleVertical + std::string(left, ' ') + text + std::string(right, ' ') +
         kDoubleVertical;
}

void TitleBox(DoorContext& door) {
  DoorWriteLn(door, TopBorder());
  DoorWriteLn(door, TitleLine());
  DoorWriteLn(door, BottomBorder());
}

void MenuHeading(DoorContext& door) {
  DoorClearScreen(door);
  DoorWriteLn(door, "");
  DoorSetColor(door, 15, 1);
  DoorWriteLn(door, TopBorder());
  DoorWriteLn(door, CentredBoxLine("Tollmark v1.0"));
  DoorWriteLn(door, BottomBorder());
  DoorWriteLn(door, "");
  DoorWriteLn(door, "");
  DoorSetColor(door, 15, 0);
}

void ClosingBar(DoorContext& door) {
  DoorSetColor(door, 11, 0);
  DoorWriteLn(door, "");
  DoorWriteLn(door, TopBorder());
  DoorWriteLn(door, BottomBorder());
}

uint8_t ReadUpperCaseKey(DoorContext& door) {
  return shared::UpperCaseLetter(DoorReadKey(door));
}

void ShowFilePage(DoorContext& door, const std::string& fileName) {
  DoorClearScreen(door);
  std::unique_ptr<host::File> file = OpenDisplayFile(door, fileName);
  // A file that does not open is no error: the screen stays cleared and the caller is not
  // prompted.
  if (!file) return;
  DoorShowFile(door, *file);
  DoorGotoXY(door, 1, 23);
  PressEnterPrompt(door);
}

void PressEnterPrompt(DoorContext& door) {
  DoorSetColor(door, 15, 0);
  DoorWrite(door, " Press <ENTER> To Continue ");
  DoorReadKey(door);
}

}  // namespace door
