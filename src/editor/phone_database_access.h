#pragma once
// "PHONE.DAT" for one piece of the editor's work. The editor creates a
// missing file; every other failure ends the program as a fatal file error.

#include <optional>
#include <utility>

#include "host/host.h"
#include "host/program_exit.h"
#include "shared/phone_database.h"

namespace editor {

// Opened with the editor's wait for the lock (EditorLockWait).
shared::PhoneDatabase OpenEditorDatabase(host::Host& host);
void CloseEditorDatabase(shared::PhoneDatabase& database);

// The value an operation on the database gave; a failure is a fatal file
// error.
template <typename T>
T Checked(host::Result<T> result) {
  if (!result) host::FatalFileError(result.error());
  return std::move(*result);
}

// The same, or none when the sysop left the wait for the lock.
template <typename T>
std::optional<T> CheckedUnlessLeft(host::Result<T> result) {
  if (result.error() == host::kDosLockViolation) return std::nullopt;
  return Checked(std::move(result));
}

// The editor's wait while another program holds the lock of PHONE.DAT: it
// says so once, then waits for the lock to be let go or for the sysop to
// leave with Esc or Ctrl-C.
host::LockWait EditorLockWait(host::Host& host);

}  // namespace editor
