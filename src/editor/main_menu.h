#pragma once
// The editor's main menu: A, V, D and E run their actions and the menu is
// drawn again; Q or Esc leave it.

#include "editor/editor_state.h"
#include "host/host.h"

namespace editor {

void RunMainMenu(host::Host& host, EditorState& state);

}  // namespace editor
