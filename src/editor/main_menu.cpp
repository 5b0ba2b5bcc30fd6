/*
 * Draws the menu, waits for an accepted key, runs its action and starts over until state.leaveMenu
 * is set. ReadMenuKey decides which keys count, and the switch in RunMainMenu decides what they
 * do, so the two must be changed together. The actions clear the window for themselves, and the
 * menu is redrawn in full after each one.
 */
#include "editor/main_menu.h"

#include "editor/config_wizard.h"
#include "editor/editor_console.h"
#include "editor/phone_screens.h"

namespace editor {

namespace {

void DrawMenuItem(host::Host& host, const char* key, const char* text) {
  WriteColoured(host, {{2, "["}, {5, key}, {2, "]"}, {11, text}});
  EndLine(host);
}

void DrawMainMenu(host::Host& host) {
  host.Screen().ClearWindow();
  EndLine(host);
  SetColors(host, 15, 0);
  Write(host, "                      - [Configuration And Editor Menu] -");
  EndLine(host);
  EndLine(host);
  DrawMenuItem(host, "A", " Add A Phone Number To Your Database");
  DrawMenuItem(host, "V", " View Numbers In Your Database");
  DrawMenuItem(host, "D", " Delete A Number From Your DataBase");
  DrawMenuItem(host, "E", " Edit Your Config File");
  EndLine(host);
  WriteColoured(host, {{11, "Press "}, {5, "Q "}, {11, "Or "}, {5, "Esc "}, {11, "To Quit."}});
  EndLine(host);
  EndLine(host);
  SetColors(host, 15, 0);
  WriteColoured(host, {{15, "[ ] Select - "}, {5, "A V D E Q "}, {15, "Or "}, {5, "Esc "}, {15, "?"}});
  // Puts the cursor between the brackets of "[ ] Select": the prompt starts at column 1, and the
  // line ends above bring it to row 11 of the window, which is row 16 of the screen. Adding a menu
  // item moves that row.
  host.Screen().MoveCursor(2, 11);
}

// The accepted key, not echoed; every other key is ignored.
uint8_t ReadMenuKey(host::Host& host) {
  for (;;) {
    const uint8_t key = ReadUpperKey(host);
    switch (key) {
      case 'A':
      case 'V':
      case 'D':
      case 'E':
      case 'Q':
      case kEscKey:
        return key;
      default:
        break;
    }
  }
}

}  // namespace

void RunMainMenu(host::Host& host, EditorState& state) {
  while (!state.leaveMenu) {
    DrawMainMenu(host);
    switch (ReadMenuKey(host)) {
      case 'A':
        AddPhoneNumbers(host);
        break;
      case 'V':
        ViewPhoneNumbers(host);
        break;
      case 'D':
        DeletePhoneNumbers(host);
        break;
      case 'E':
        // The wizard returns at once unless this flag is set. Once started it asks for every
        // setting anew, and the menu comes back after the file is written.
        state.configMissing = true;
        RunConfigWizard(host, state);
        break;
      // ReadMenuKey returns just six keys, four of them handled above. A key accepted there
      // without a case here would end the editor.
      default:  // Q or Esc
        state.leaveMenu = true;
        break;
    }
  }
}

}  // namespace editor
