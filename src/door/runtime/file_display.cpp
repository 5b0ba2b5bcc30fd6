#include "door/runtime/file_display.h"

#include <vector>

#include "door/runtime/door_output.h"
#include "host/files.h"
#include "host/program_exit.h"
#include "shared/dos_text.h"

namespace door {

void DoorShowFile(DoorContext& door, const std::string& fileName) {
  host::DosFile file;
  if (file.Open(fileName, host::OpenMode::kRead) != host::kDosOk) return;
  std::vector<uint8_t> bytes;
  if (const int error = file.ReadAll(&bytes); error != host::kDosOk) host::FatalFileError(error);
  file.Close();

  shared::DosTextReader reader(std::move(bytes));
  do {
    DoorWriteLn(door, reader.ReadLine());
  } while (!reader.AtEnd());
}

}  // namespace door
