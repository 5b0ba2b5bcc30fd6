/*
 * Builds the nine lines in memory and passes them to the file system as one piece, replacing the
 * old file.
 */
#include "door/validation/moduser_file.h"

#include <vector>

#include "door/runtime/door_context.h"
#include "door/validation/door_info_file.h"
#include "door/validation/without_control_characters.h"
#include "host/file_system.h"
#include "host/host.h"
#include "host/program_exit.h"
#include "shared/dos_text.h"

namespace door {

namespace {

// Line numbers count from 1 and the vector from 0: the level goes to lines[1], the minutes to
// lines[8], the last element.
constexpr size_t kModuserLines = 9;
constexpr size_t kModuserLevelLine = 2;
constexpr size_t kModuserMinutesLine = 9;

}  // namespace

std::string ModuserFileBytes(std::string_view newSecurityLevel, int32_t addedMinutes) {
  std::vector<std::string> lines(kModuserLines);
  lines[kModuserLevelLine - 1] = WithoutControlCharacters(newSecurityLevel);
  lines[kModuserMinutesLine - 1] = std::to_string(addedMinutes);
  return shared::JoinDosLines(lines);
}

void WriteModuserFile(DoorContext& door, std::string_view newSecurityLevel, int32_t addedMinutes) {
  // RunValidation writes its log line after this call, so the log follows a replaced file.
  const host::DosError status = door.host.Files().ReplaceFile(
      DropDirectoryFile(door, kModuserFileName),
      {ModuserFileBytes(newSecurityLevel, addedMinutes)}, nullptr);
  if (status != host::kDosOk) host::FatalFileError(status);
}

}  // namespace door
