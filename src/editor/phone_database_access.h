#pragma once
// Opening and closing "PHONE.DAT" for one piece of the editor's work. The
// editor creates a missing file; every other failure ends the program as a
// fatal file error.

#include "shared/phone_database.h"

namespace editor {

void OpenEditorDatabase(shared::PhoneDatabase& database);
void CloseEditorDatabase(shared::PhoneDatabase& database);

}  // namespace editor
