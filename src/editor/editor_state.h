#pragma once
// The editor's program state, kept for the whole run.

namespace editor {

struct EditorState {
  // "TMARK.CFG" could not be opened at start-up, or the sysop chose to edit
  // it: the wizard runs until it has written the file.
  bool configMissing = false;
  // Q or Esc at the main menu.
  bool leaveMenu = false;
};

}  // namespace editor
