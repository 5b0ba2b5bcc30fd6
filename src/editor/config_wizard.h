#pragma once
// The configuration wizard: asks for every setting, one screen at a time,
// shows them for review and writes the whole of "TMARK.CFG". Its only way
// out is writing the file.

#include "editor/editor_state.h"
#include "host/host.h"

namespace editor {

// Does nothing unless state.configMissing is set; clears it once the file
// is written.
void RunConfigWizard(host::Host& host, EditorState& state);

}  // namespace editor
