/*
 * Opens and closes the phone database for one piece of work, turning any error code into a fatal
 * file error, so callers need no error checks of their own.
 */
#include "editor/phone_database_access.h"

namespace editor {

shared::PhoneDatabase OpenEditorDatabase(host::Host& host) {
  shared::PhoneDatabase database(host.Files());
  const host::DosError error = database.Open(shared::PhoneDatabaseMode::kEditor);
  if (error != host::kDosOk) host::FatalFileError(error);
  return database;
}

void CloseEditorDatabase(shared::PhoneDatabase& database) {
  const host::DosError error = database.Close();
  if (error != host::kDosOk) host::FatalFileError(error);
}

}  // namespace editor
