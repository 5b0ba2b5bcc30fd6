#include "door/runtime/file_display.h"

#include <vector>

#include "door/runtime/door_context.h"
#include "door/runtime/door_output.h"
#include "host/host.h"
#include "host/program_exit.h"
#include "shared/dos_text.h"

namespace door {

std::unique_ptr<host::File> OpenDisplayFile(DoorContext& door, const std::string& fileName) {
  host::Result<std::unique_ptr<host::File>> file = door.host.Files().Open(fileName, host::OpenMode::kRead);
  return file ? std::move(*file) : nullptr;
}

void DoorShowFile(DoorContext& door, host::File& file) {
  host::Result<std::vector<uint8_t>> bytes = file.ReadAll();
  if (!bytes) host::FatalFileError(bytes.error());
  (void)file.Close();

  shared::DosTextReader reader(std::move(*bytes));
  do {
    DoorWriteLn(door, reader.ReadLine());
  } while (!reader.AtEnd());
}

}  // namespace door
