#include "door/runtime/file_display.h"

#include <string_view>

#include "door/runtime/door_context.h"
#include "door/runtime/door_output.h"
#include "host/host.h"
#include "host/program_exit.h"
#include "shared/dos_text_stream.h"

namespace door {

std::unique_ptr<host::File> OpenDisplayFile(DoorContext& door, const std::string& fileName) {
  host::Result<std::unique_ptr<host::File>> file = door.host.Files().Open(fileName, host::OpenMode::kRead);
  return file ? std::move(*file) : nullptr;
}

void DoorShowFile(DoorContext& door, host::File& file) {
  // Line by line as the file is read: a display file may be any size, and
  // only a piece of it is ever held.
  shared::DosTextStream text([&file](uint8_t* buffer, size_t capacity) { return file.Read(buffer, capacity); });
  do {
    const std::string_view line = text.ReadLine();
    if (text.Error() != host::kDosOk) host::FatalFileError(text.Error());
    DoorWriteLn(door, line);
  } while (!text.AtEnd());
  if (text.Error() != host::kDosOk) host::FatalFileError(text.Error());
  if (const host::DosError closed = file.Close()) host::FatalFileError(closed);
}

}  // namespace door
