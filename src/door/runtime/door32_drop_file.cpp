/*
 * Turns the bytes of DOOR32.SYS into a record, and the record into session fields or a descriptor.
 * Door32Handle finds and reads the file itself and keeps only what tells where the connection is;
 * StoreDoor32Caller takes a record already parsed. ParseDoor32Sys joins the two steps between: it
 * wraps the bytes in a line reader and lets ReadDoor32Lines draw the fields from it.
 */
#include "door/runtime/door32_drop_file.h"

#include <utility>

#include "door/runtime/drop_file_lines.h"
#include "host/file_system.h"
#include "shared/config_file.h"
#include "shared/dos_text.h"

namespace door {

bool Door32EmulationIsAnsi(const std::string& line) {
  const std::string word = shared::UpperCaseText(shared::TrimBlanks(line));
  if (word == "ANSI" || word == "AVATAR") return true;
  const std::optional<int32_t> number = shared::ParseWholeNumber(word);
  return number && *number > 0;
}

// Each call on `in` takes the next line, so the order of these statements is the file's layout.
Door32Sys ReadDoor32Lines(DropFileLines& in) {
  Door32Sys file;
  file.CommType = in.Number();
  file.Handle = in.Number();
  file.BaudRate = in.Number();
  file.BbsName = in.Text();
  file.UserNumber = in.Number();
  file.RealName = in.Text();
  file.Alias = in.Text();
  file.SecurityLevel = in.Number16();
  file.MinutesLeft = in.Number16();
  file.Ansi = Door32EmulationIsAnsi(in.Text());
  file.Node = in.Number();
  return file;
}

Door32Sys ParseDoor32Sys(std::vector<uint8_t> bytes, bool* readFailed) {
  DropFileLines in{shared::DosTextReader(std::move(bytes))};
  const Door32Sys file = ReadDoor32Lines(in);
  if (readFailed) *readFailed = in.Failed();
  return file;
}

// A named line outranks comm type 0: with type 0, rate 0 and `lineNamed` set, the caller gets port
// 1 at 38400.
void StoreDoor32Caller(const Door32Sys& file, bool lineNamed, DoorSession& session) {
  const bool local = file.CommType == kDoor32Local && !lineNamed;
  session.ComPort = local ? 0 : 1;
  session.BaudRate = local ? 0 : file.BaudRate != 0 ? file.BaudRate : kDoor32RateWhenNone;
  session.CallerName = file.RealName;
  session.SecurityLevel = file.SecurityLevel;
  session.TimeLimit = file.MinutesLeft;
  session.AnsiMode = file.Ansi;
  session.UserNumber = std::to_string(file.UserNumber);
  session.Node = std::to_string(file.Node);
}

std::optional<int32_t> Door32Handle(host::FileSystem& files, const std::string& configPath,
                                    const DoorOptions& options) {
  const host::Result<shared::ConfigHead> head = shared::ReadConfigHead(files, configPath);
  if (!head || shared::UpperCaseText(head->bbsType) != "DOOR32") return std::nullopt;
  const std::string& directory =
      options.dropDirectory.empty() ? head->dropPath : options.dropDirectory;
  const std::optional<std::string> entry = files.FindDirectoryEntry(directory, "door32.sys");
  if (!entry) return std::nullopt;
  // Opens the name the lookup returned; an empty directory adds no backslash, which would point at
  // the root.
  host::Result<std::unique_ptr<host::File>> file =
      files.Open(directory + (directory.empty() ? "" : "\\") + *entry, host::OpenMode::kRead);
  if (!file || !(*file)->IsRegular()) return std::nullopt;
  host::Result<std::vector<uint8_t>> bytes = (*file)->ReadAtMost(shared::kTextFileReadLimit);
  if (!bytes) return std::nullopt;
  bool failed = false;
  const Door32Sys door32 = ParseDoor32Sys(std::move(*bytes), &failed);
  if (failed) return std::nullopt;
  return door32.CommType == kDoor32Local ? kDoor32StandardStreams : door32.Handle;
}

}  // namespace door
