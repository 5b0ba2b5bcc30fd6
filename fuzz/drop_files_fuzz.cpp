// The drop-file readers over arbitrary files. Two bytes of the input pick
// the reader and the spelling of its file's name; the rest is the file (for
// PCBoard, PCBOARD.SYS and then USERS). A reader either returns with the
// caller's fields filled or ends the program with exit code 0 after one
// error line, and it does the same with the files under the other spelling.

#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "door/runtime/door_context.h"
#include "door/runtime/pcboard_drop_file.h"
#include "door/runtime/text_drop_files.h"
#include "fuzz_support.h"
#include "host/program_exit.h"
#include "support/fake_host.h"

namespace {

struct Reader {
  void (*read)(door::DoorContext& door);
  const char* file;
};

constexpr Reader kTextReaders[] = {
    {door::ReadDoorSys, "DOOR.SYS"},       {door::ReadDorinfo, "DORINFO1.DEF"},
    {door::ReadCallinfo, "CALLINFO.BBS"}, {door::ReadSfdoors, "SFDOORS.DAT"},
    {door::ReadChainTxt, "CHAIN.TXT"},    {door::ReadTribbs, "TRIBBS.SYS"},
};
constexpr size_t kReaders = std::size(kTextReaders) + 1;  // PCBoard last

// BBS software on Linux writes the names in either case.
std::string Spelled(const char* name, bool lower) {
  std::string spelled = name;
  if (lower)
    for (char& c : spelled) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return spelled;
}


// What a reader did: its exit code (-1: it returned), its error line, and
// the caller's fields.
struct Outcome {
  int exitCode = -1;
  std::string notice;
  std::string name;
  int32_t baud = 0;
  int16_t port = 0, level = 0, minutes = 0;
  bool ansi = false;
  bool operator==(const Outcome&) const = default;
};

Outcome Run(void (*read)(door::DoorContext& door)) {
  testing_support::FakeHost host;
  door::DoorContext door(host);
  door.session.DropPath = fuzz_support::ScratchDirectory::Get().DosPath();
  Outcome outcome;
  try {
    read(door);
    FUZZ_CHECK(host.notices.empty());
    FUZZ_CHECK(door.session.CallerName.size() <= 255);
  } catch (const host::ProgramExit& exit) {
    outcome.exitCode = exit.code;
    FUZZ_CHECK(exit.code == 0);
    FUZZ_CHECK(host.notices.size() == 1);
    FUZZ_CHECK(host.notices.front().rfind("\xFE", 0) == 0);
    outcome.notice = host.notices.front();
  }
  const door::DoorSession& session = door.session;
  outcome.name = session.CallerName;
  outcome.baud = session.BaudRate;
  outcome.port = session.ComPort;
  outcome.level = session.SecurityLevel;
  outcome.minutes = session.TimeLimit;
  outcome.ansi = session.AnsiMode;
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const size_t which = provider.ConsumeIntegralInRange<size_t>(0, kReaders - 1);
  const bool lower = provider.ConsumeBool();

  const fuzz_support::ScratchDirectory& scratch = fuzz_support::ScratchDirectory::Get();
  scratch.Empty();
  void (*read)(door::DoorContext& door) = door::ReadPcboard;
  std::vector<const char*> files;
  if (which < std::size(kTextReaders)) {
    read = kTextReaders[which].read;
    files = {kTextReaders[which].file};
    scratch.Write(Spelled(files[0], lower), provider.ConsumeRemainingBytesAsString());
  } else {
    // PCBOARD.SYS is 128 bytes as the board writes it; shorter and longer
    // ones are read too.
    const size_t length = provider.ConsumeIntegralInRange<size_t>(0, 160);
    files = {"PCBOARD.SYS"};
    scratch.Write(Spelled(files[0], lower), provider.ConsumeBytesAsString(length));
    if (provider.ConsumeIntegralInRange(0, 15) != 0) {
      files.push_back("USERS");
      scratch.Write(Spelled(files[1], lower), provider.ConsumeRemainingBytesAsString());
    }
  }

  const Outcome first = Run(read);
  // The same files under the other spelling read the same.
  for (const char* file : files)
    std::filesystem::rename(scratch.Path() / Spelled(file, lower), scratch.Path() / Spelled(file, !lower));
  FUZZ_CHECK(Run(read) == first);
  return 0;
}
