#pragma once
// "PHONE.DAT" for one piece of the editor's work. The editor creates a
// missing file; every other failure ends the program as a fatal file error.

#include <utility>

#include "host/host.h"
#include "host/program_exit.h"
#include "shared/phone_database.h"

namespace editor {

shared::PhoneDatabase OpenEditorDatabase(host::Host& host);
void CloseEditorDatabase(shared::PhoneDatabase& database);

// The value an operation on the database gave; a failure is a fatal file
// error.
template <typename T>
T Checked(host::Result<T> result) {
  if (!result) host::FatalFileError(result.error());
  return std::move(*result);
}

}  // namespace editor
