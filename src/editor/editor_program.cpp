/*
 * Carries the editor from its first screen to the exit code. RunEditor draws the banner, then
 * narrows the window so that later clears leave the banner standing. One EditorState links the
 * steps: the probe for TMARK.CFG sets its flag, the wizard acts on it and clears it, and the menu
 * receives the same state. RunEditorToItsEnd wraps all this, turning exceptions into a notice and
 * a code before it places the cursor.
 */
#include "editor/editor_program.h"

#include <algorithm>
#include <exception>
#include <string>

#include "editor/config_wizard.h"
#include "editor/editor_console.h"
#include "editor/editor_state.h"
#include "editor/main_menu.h"
#include "editor/phone_database_access.h"
#include "host/program_exit.h"
#include "host/screen_viewport.h"
#include "shared/config_file.h"
#include "shared/cp437_boxes.h"
#include "shared/file_probe.h"

namespace editor {

namespace {

// Rows 1-5: a double-lined box at column 9, the title in its second row.
void DrawBanner(host::Host& host) {
  host::TextScreen& screen = host.Screen();
  const shared::BoxStyle& box = shared::kDoubleSidedBox;
  const std::string top = " " + shared::BoxTop(box, 59) + " ";
  const std::string side = " " + shared::BoxSide(box, 59) + " ";
  const std::string bottom = " " + shared::BoxBottom(box, 59) + " ";
  SetColors(host, 15, 0);
  for (int row = 1; row <= 5; ++row) {
    screen.MoveCursor(9, row);
    Write(host, row == 1 ? top : row == 5 ? bottom : side);
    EndLine(host);
  }
  // The title goes in after the box, because drawing row 2 would wipe it out.
  SetColors(host, 14, 0);
  screen.MoveCursor(15, 2);
  Write(host, "   Tollmark Editor v1.0");
  EndLine(host);
  screen.SetBackground(0);
}

// Opening in the editor's mode creates a missing file, so nothing needs doing between the open and
// the close.
void CreateMissingPhoneDatabase(host::Host& host) {
  shared::PhoneDatabase database = OpenEditorDatabase(host);
  CloseEditorDatabase(database);
}

void ShowConfigNotFound(host::Host& host) {
  host.Screen().ClearWindow();
  SetColors(host, 11, 0);
  EndLine(host);
  Write(host, std::string(shared::kConfigFileName) + " Was Not Found, We Will Create It!");
  EndLine(host);
  EndLine(host);
  WaitForKey(host);
}

void PlaceCursorBelowScreen(host::Host& host) {
  host::TextScreen& screen = host.Screen();
  // Searches upward from the bottom: with row 12 the last one filled, the cursor lands on row 13.
  // When the bottom row itself is filled, std::min keeps the cursor on it.
  int row = host::TextScreen::kRows;
  while (row > 1 && host::RowLooksEmpty(screen, row)) --row;
  // Widened first, since the row wanted may lie outside the work window of rows 6 to 23.
  screen.SetWindow(1, 1, host::TextScreen::kColumns, host::TextScreen::kRows);
  screen.MoveCursor(1, std::min(row + 1, host::TextScreen::kRows));
}

void SayGoodBye(host::Host& host) {
  host.Screen().ClearWindow();
  // 143 is colour 15 plus 128, which makes the text blink.
  SetColors(host, 143, 0);
  EndLine(host);
  Write(host, "GoodBye");
  EndLine(host);
  host.Screen().SetForeground(7);
  host.Present();
}

}  // namespace

int RunEditor(host::Host& host) {
  host::TextScreen& screen = host.Screen();
  EditorState state;

  screen.SetWindow(1, 1, host::TextScreen::kColumns, host::TextScreen::kRows);
  screen.ClearWindow();
  DrawBanner(host);
  screen.SetWindow(1, 6, host::TextScreen::kColumns, 23);
  screen.ClearWindow();

  // What an earlier editor killed while it saved left beside TMARK.CFG.
  host.Files().RemoveLeftoverTemporaries("", {shared::kConfigFileName});
  CreateMissingPhoneDatabase(host);
  if (!shared::OpensForReading(host.Files(), shared::kConfigFileName)) {
    ShowConfigNotFound(host);
    // Without this flag RunConfigWizard returns at once; with it, the menu is reached only after
    // the file has been written.
    state.configMissing = true;
  }
  RunConfigWizard(host, state);
  RunMainMenu(host, state);
  SayGoodBye(host);
  return 0;
}

int RunEditorToItsEnd(host::Host& host) {
  int code = 0;
  try {
    code = RunEditor(host);
  } catch (const host::ProgramExit& end) {
    // A deliberate exit keeps the code it carries, 0 included, where the handlers below always
    // give 1.
    host::ShowExitNotice(host, end);
    code = end.code;
  } catch (const std::exception& failure) {
    host::ShowEndNotice(host, std::string("Run-time error: ") + failure.what());
    code = 1;
  } catch (...) {
    host::ShowEndNotice(host, "Run-time error");
    code = 1;
  }
  // Comes after the handlers because a notice may fill further rows, and the cursor must end up
  // below those too.
  PlaceCursorBelowScreen(host);
  return code;
}

}  // namespace editor
