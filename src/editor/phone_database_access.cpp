#include "editor/phone_database_access.h"

#include "host/program_exit.h"

namespace editor {

void OpenEditorDatabase(shared::PhoneDatabase& database) {
  const int error = database.Open(shared::PhoneDatabaseMode::kEditor);
  if (error != host::kDosOk) host::FatalFileError(error);
}

void CloseEditorDatabase(shared::PhoneDatabase& database) {
  const int error = database.Close();
  if (error != host::kDosOk) host::FatalFileError(error);
}

}  // namespace editor
