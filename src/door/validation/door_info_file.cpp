#include "door/validation/door_info_file.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <vector>

#include "door/validation/door_sys_rewrite.h"
#include "door/validation/halt_with_local_lines.h"
#include "door/validation/hand_back_file.h"
#include "door/validation/without_control_characters.h"
#include "host/host.h"
#include "host/program_exit.h"
#include "shared/dos_text.h"

namespace door {

namespace {

constexpr const char* kCandidateNames[] = {"SFDOORS.DAT", "SFMAIN.DAT", "SFFILE.DAT",
                                           "SFMESS.DAT", "SFSYSOP.DAT"};

// DOOR.SYS goes out in as many pieces as the progress display has blocks
// (39), so the caller sees the same screen: a line each, the rest with the
// last block.
std::vector<std::string> DoorSysProgressChunks(std::vector<std::string> pieces) {
  std::vector<std::string> chunks(kDoorInfoLineCount);
  for (size_t i = 0; i < pieces.size(); ++i)
    chunks[std::min<size_t>(i, kDoorInfoLineCount - 1)] += pieces[i];
  return chunks;
}

// The door information file errors go to the local screen only, white on black.
[[noreturn]] void DoorInfoError(DoorContext& door, const std::string& firstLine) {
  door.host.Screen().SetAttribute(0x0F);
  HaltWithLocalLines(door, {firstLine, "\xFE Halting!!!"}, true);
}

[[noreturn]] void ReadError(ValidationContext& door) {
  DoorInfoError(door, "\xFE An error occurred reading " + door.doorInfo.FileName + "!");
}

// What the file, where it was found, must be for the door to read it and
// hand it back.
host::HandBackRules ReadRules(const DoorInfoFile& doorInfo) {
  host::HandBackRules rules;
  rules.ownerChecked = doorInfo.InDropDirectory;
  return rules;
}

}  // namespace

std::vector<std::string> DoorInfoFileNames() {
  std::vector<std::string> names(std::begin(kCandidateNames), std::end(kCandidateNames));
  names.push_back("DOOR.SYS");
  return names;
}

std::string InDirectory(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  const char last = directory.back();
  return last == '\\' || last == '/' ? directory + name : directory + "\\" + name;
}

std::string DropDirectoryFile(DoorContext& door, const std::string& name) {
  const std::string& directory = door.session.DropPath;
  return InDirectory(directory, door.host.Files().FindDirectoryEntry(directory, name).value_or(name));
}

const std::string& PhoneNumberLine(const ValidationContext& door) {
  return door.doorInfo.Lines[door.doorInfo.DoorSys ? kDoorSysPhoneLine : kPhoneNumberLine];
}

void FindDoorInfoFile(ValidationContext& door) {
  DoorInfoFile& doorInfo = door.doorInfo;
  doorInfo.FileName.clear();
  doorInfo.DiskName.clear();
  doorInfo.DoorSys = door.options.doorSys;
  // The drop-file directory first when the BBS writes the file there.
  std::vector<std::string> directories;
  if (door.options.doorSys || !door.options.dropDirectory.empty())
    directories.push_back(door.session.DropPath);
  directories.push_back("");
  static constexpr const char* kDoorSysName[] = {"DOOR.SYS"};
  const auto& names = doorInfo.DoorSys ? std::span<const char* const>(kDoorSysName)
                                       : std::span<const char* const>(kCandidateNames);
  for (const std::string& directory : directories) {
    for (const char* name : names) {
      std::optional<std::string> entry = door.host.Files().FindDirectoryEntry(directory, name);
      if (entry) {
        doorInfo.FileName = name;
        doorInfo.DiskName = InDirectory(directory, *entry);
        doorInfo.InDropDirectory = &directory != &directories.back();
        return;
      }
    }
  }
  DoorInfoError(door, "\xFE Data file not found!");
}

void ReadDoorInfoFile(ValidationContext& door) {
  DoorInfoFile& doorInfo = door.doorInfo;
  host::FileSystem& files = door.host.Files();
  // A link of another user, or a file of another user where the BBS writes
  // it, is refused before it is read: it may lead to any file of the door's.
  const host::FileRefusal refusal = files.HandBackRefusal(doorInfo.DiskName, ReadRules(doorInfo));
  if (refusal == host::FileRefusal::kNotRegularFile) ReadError(door);
  if (refusal != host::FileRefusal::kNone)
    RefuseHandBackFile(door, doorInfo.FileName, doorInfo.DiskName, refusal);
  host::Result<std::unique_ptr<host::File>> file = files.Open(doorInfo.DiskName, host::OpenMode::kRead);
  if (!file) ReadError(door);
  // A FIFO or a device is no door information file, whatever stood there
  // a moment ago; the rewrite replaces this very file.
  const host::Result<host::FileFacts> facts = (*file)->Facts();
  if (!facts || !facts->regular) ReadError(door);
  doorInfo.Identity = facts->identity;
  // It opened: what fails from here on is a read error of the file itself.
  host::Result<std::vector<uint8_t>> bytes = (*file)->ReadAtMost(shared::kTextFileReadLimit);
  if (!bytes) host::FatalFileError(bytes.error());
  if (const host::DosError closed = (*file)->Close()) host::FatalFileError(closed);
  doorInfo.Bytes.assign(bytes->begin(), bytes->end());
  shared::DosTextReader reader(std::move(*bytes));
  for (int line = 1; line <= kDoorInfoLineCount && !reader.AtEnd(); ++line)
    doorInfo.Lines[line] = reader.ReadLine();
  if (doorInfo.DoorSys) return;  // a DOOR.SYS date is the BBS's own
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
  std::vector<std::string> chunks;
  chunks.reserve(kDoorInfoLineCount);
  if (door.doorInfo.DoorSys) {
    chunks = DoorSysProgressChunks(
        RewriteDoorSys(door.doorInfo.Bytes, newSecurityLevel, AddedMinutes(addedSeconds)));
  } else {
    const auto lines = RewrittenLines(door, newSecurityLevel, addedSeconds);
    for (int line = 1; line <= kDoorInfoLineCount; ++line) chunks.push_back(lines[line] + "\r\n");
  }

  // Only the file read is replaced: one put in its place while the door
  // waited is refused, and so is whatever the read refused.
  const DoorInfoFile& doorInfo = door.doorInfo;
  host::HandBackRules rules = ReadRules(doorInfo);
  rules.sameAs = doorInfo.Identity;
  // The BBS's file keeps its owner, mode and links; a read-only one is a
  // fatal file error, and the file is the old one or the new one whole.
  ReplaceHandBackFile(door, doorInfo.FileName, doorInfo.DiskName, chunks, rules,
                      [&lineWritten](size_t index) {
                        if (lineWritten) lineWritten(static_cast<int16_t>(index + 1));
                      });
}

host::DosError RestoreDoorInfoFile(ValidationContext& door) {
  const DoorInfoFile& doorInfo = door.doorInfo;
  return door.host.Files().ReplaceHandBackFile(doorInfo.DiskName, {doorInfo.Bytes}, nullptr,
                                               ReadRules(doorInfo));
}

}  // namespace door
