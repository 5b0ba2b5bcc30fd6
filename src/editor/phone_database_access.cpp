/*
 * Opens and closes PHONE.DAT for the editor, ending the program on failure, and supplies the wait
 * used while another program holds its lock.
 */
#include "editor/phone_database_access.h"

#include <memory>

#include "editor/editor_console.h"

namespace editor {

namespace {

constexpr uint8_t kCtrlC = 3;

}  // namespace

host::LockWait EditorLockWait(host::Host& host) {
  // Held by shared pointer so that copies of the returned function share one flag and the notice
  // appears once.
  auto told = std::make_shared<bool>(false);
  return [&host, told]() {
    if (!*told) {
      *told = true;
      SetColors(host, 12, 0);
      EndLine(host);
      Write(host, "Waiting For Another Program Using PHONE.DAT... [Esc Quits]");
      EndLine(host);
    }
    host.WaitForInput(host::kLockRetryMilliseconds);
    // Empties the key queue, so an Esc typed behind other keys still ends the wait.
    while (host.KeyPressed()) {
      const uint8_t key = ReadPlainKey(host);
      if (key == kEscKey || key == kCtrlC) return false;
    }
    return true;
  };
}

shared::PhoneDatabase OpenEditorDatabase(host::Host& host) {
  shared::PhoneDatabase database(host.Files());
  database.SetLockWait(EditorLockWait(host));
  const host::DosError error = database.Open(shared::PhoneDatabaseMode::kEditor);
  if (error != host::kDosOk) host::FatalFileError(error);
  return database;
}

void CloseEditorDatabase(shared::PhoneDatabase& database) {
  const host::DosError error = database.Close();
  if (error != host::kDosOk) host::FatalFileError(error);
}

}  // namespace editor
