#pragma once
// The small screen pieces that the menu, the number-in-use screen and the
// validation share: the double-lined boxes and the press-Enter prompt.

#include <cstdint>
#include <string>

namespace door {

struct DoorContext;

// 201, 77 times 205, 187: 79 characters.
std::string TopBorder();
// 200, 77 times 205, 188: 79 characters.
std::string BottomBorder();
// 186, " Tollmark.", blanks up to column 67, "Validation" in 68-77, blank, 186.
std::string TitleLine();
// 186, `text` centred in the 77 columns (an odd blank goes left), 186.
std::string CentredBoxLine(const std::string& text);

// Top border, title line, bottom border, each as a line.
void TitleBox(DoorContext& door);
// The main menu's heading: the screen cleared, the product's name in a
// white-on-blue box, then white on black two lines below.
void MenuHeading(DoorContext& door);
// Colour (11, 0), an empty line, then an empty double-lined box.
void ClosingBar(DoorContext& door);
// " Press <ENTER> To Continue " in white; any key continues.
void PressEnterPrompt(DoorContext& door);
// A page of the door's own text: the screen cleared, then, when the file
// opens, its lines and the press-Enter prompt on row 23.
void ShowFilePage(DoorContext& door, const std::string& fileName);
// One key from DoorReadKey with a-z turned into A-Z, for the door's choices.
uint8_t ReadUpperCaseKey(DoorContext& door);

}  // namespace door
