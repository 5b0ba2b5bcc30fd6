#include "editor/main_menu.h"

#include "editor/config_wizard.h"
#include "editor/editor_console.h"
#include "editor/phone_screens.h"

namespace editor {

namespace {

void DrawMenuItem(host::Host& host, char key, const char* text) {
  host.Screen().SetForeground(2);
  Write(host, "[");
  host.Screen().SetForeground(5);
  host.Screen().Write(static_cast<uint8_t>(key));
  host.Screen().SetForeground(2);
  Write(host, "]");
  host.Screen().SetForeground(11);
  Write(host, text);
  EndLine(host);
}

void DrawMainMenu(host::Host& host) {
  host.Screen().ClearWindow();
  EndLine(host);
  SetColors(host, 15, 0);
  Write(host, "                      - [Configuration And Editor Menu] -");
  EndLine(host);
  EndLine(host);
  DrawMenuItem(host, 'A', " Add A Phone Number To Your Database");
  DrawMenuItem(host, 'V', " View Numbers In Your Database");
  DrawMenuItem(host, 'D', " Delete A Number From Your DataBase");
  DrawMenuItem(host, 'E', " Edit Your Config File");
  EndLine(host);
  host.Screen().SetForeground(11);
  Write(host, "Press ");
  host.Screen().SetForeground(5);
  Write(host, "Q ");
  host.Screen().SetForeground(11);
  Write(host, "Or ");
  host.Screen().SetForeground(5);
  Write(host, "Esc ");
  host.Screen().SetForeground(11);
  Write(host, "To Quit.");
  EndLine(host);
  EndLine(host);
  SetColors(host, 15, 0);
  Write(host, "[ ] Select - ");
  host.Screen().SetForeground(5);
  Write(host, "A V D E Q ");
  host.Screen().SetForeground(15);
  Write(host, "Or ");
  host.Screen().SetForeground(5);
  Write(host, "Esc ");
  host.Screen().SetForeground(15);
  Write(host, "?");
  host.Screen().MoveCursor(2, 11);
}

// The accepted key, not echoed; every other key is ignored.
uint8_t ReadMenuKey(host::Host& host) {
  for (;;) {
    const uint8_t key = WaitForUpperKey(host);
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
        state.configMissing = true;
        RunConfigWizard(host, state);
        break;
      default:  // Q or Esc
        state.leaveMenu = true;
        break;
    }
  }
}

}  // namespace editor
