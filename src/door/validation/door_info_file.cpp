#include "door/validation/door_info_file.h"

#include <vector>

#include "door/validation/halt_with_local_lines.h"
#include "door/validation/without_control_characters.h"
#include "host/host.h"
#include "host/program_exit.h"
#include "shared/dos_text.h"

namespace door {

namespace {

constexpr const char* kCandidateNames[] = {"SFDOORS.DAT", "SFMAIN.DAT", "SFFILE.DAT",
                                           "SFMESS.DAT", "SFSYSOP.DAT"};

// The door information file errors go to the local screen only, white on black.
[[noreturn]] void DoorInfoError(DoorContext& door, const std::string& firstLine) {
  door.host.Screen().SetAttribute(0x0F);
  HaltWithLocalLines(door, {firstLine, "\xFE Halting!!!"}, true);
}

}  // namespace

const std::string& PhoneNumberLine(const ValidationContext& door) {
  return door.doorInfo.Lines[kPhoneNumberLine];
}

void FindDoorInfoFile(ValidationContext& door) {
  DoorInfoFile& doorInfo = door.doorInfo;
  doorInfo.FileName.clear();
  doorInfo.DiskName.clear();
  for (const char* name : kCandidateNames) {
    std::optional<std::string> entry = door.host.Files().FindDirectoryEntry("", name);
    if (entry) {
      doorInfo.FileName = name;
      doorInfo.DiskName = *entry;
      return;
    }
  }
  DoorInfoError(door, "\xFE Data file not found!");
}

void ReadDoorInfoFile(ValidationContext& door) {
  DoorInfoFile& doorInfo = door.doorInfo;
  host::Result<std::unique_ptr<host::File>> file =
      door.host.Files().Open(doorInfo.DiskName, host::OpenMode::kRead);
  if (!file) DoorInfoError(door, "\xFE An error occurred reading " + doorInfo.FileName + "!");
  // It opened: what fails from here on is a read error of the file itself.
  host::Result<std::vector<uint8_t>> bytes = (*file)->ReadAll();
  if (!bytes) host::FatalFileError(bytes.error());
  (void)(*file)->Close();
  shared::DosTextReader reader(std::move(*bytes));
  for (int line = 1; line <= kDoorInfoLineCount && !reader.AtEnd(); ++line)
    doorInfo.Lines[line] = reader.ReadLine();
  std::string& date = doorInfo.Lines[kDateLine];
  if (date == "00-00-80" || date == "01-01-80") date = "N/A";
}

std::array<std::string, kDoorInfoLineCount + 1> RewrittenLines(const ValidationContext& door,
                                                               const std::string& newSecurityLevel,
                                                               uint16_t addedSeconds) {
  std::array<std::string, kDoorInfoLineCount + 1> lines = door.doorInfo.Lines;
  lines[kCallerNameLine] = WithoutControlCharacters(door.session.CallerName);
  lines[kBaudRateLine] = std::to_string(door.session.BaudRate);
  lines[kSecurityLevelLine] = WithoutControlCharacters(newSecurityLevel);
  lines[kTimeSecondsLine] = std::to_string(addedSeconds);
  return lines;
}

void RewriteDoorInfoFile(ValidationContext& door, const std::string& newSecurityLevel,
                         uint16_t addedSeconds,
                         const std::function<void(int16_t lineNumber)>& lineWritten) {
  const auto lines = RewrittenLines(door, newSecurityLevel, addedSeconds);
  std::vector<std::string> chunks;
  chunks.reserve(kDoorInfoLineCount);
  for (int line = 1; line <= kDoorInfoLineCount; ++line) chunks.push_back(lines[line] + "\r\n");

  // The BBS's file keeps its owner, mode and links; a read-only one is a
  // fatal file error, and the file is the old one or the new one whole.
  const host::DosError status = door.host.Files().ReplaceFile(
      door.doorInfo.DiskName, chunks, [&lineWritten](size_t index) {
        if (lineWritten) lineWritten(static_cast<int16_t>(index + 1));
      });
  if (status != host::kDosOk) host::FatalFileError(status);
}

}  // namespace door
