// The drop-file readers over arbitrary files. The first byte picks the
// reader and the spelling of its file's name; the rest is the file (for
// PCBoard, PCBOARD.SYS and then USERS). A reader either returns with the
// caller's fields filled or ends the program with exit code 0 after one
// error line.

#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "door/runtime/door_session.h"
#include "door/runtime/drop_files.h"
#include "fuzz_support.h"
#include "host/program_exit.h"
#include "support/fake_host.h"

namespace {

struct Reader {
  void (*read)();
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const size_t which = provider.ConsumeIntegralInRange<size_t>(0, kReaders - 1);
  const bool lower = provider.ConsumeBool();

  const fuzz_support::ScratchDirectory& scratch = fuzz_support::ScratchDirectory::Get();
  scratch.Empty();
  void (*read)() = door::ReadPcboard;
  if (which < std::size(kTextReaders)) {
    read = kTextReaders[which].read;
    scratch.Write(Spelled(kTextReaders[which].file, lower), provider.ConsumeRemainingBytesAsString());
  } else {
    // PCBOARD.SYS is 128 bytes as the board writes it; shorter and longer
    // ones are read too.
    const size_t length = provider.ConsumeIntegralInRange<size_t>(0, 160);
    scratch.Write(Spelled("PCBOARD.SYS", lower), provider.ConsumeBytesAsString(length));
    if (provider.ConsumeIntegralInRange(0, 15) != 0)
      scratch.Write(Spelled("USERS", lower), provider.ConsumeRemainingBytesAsString());
  }

  testing_support::FakeHost host;
  host.Install();
  door::ResetDoorState();
  door::Session().DropPath = scratch.DosPath();
  try {
    read();
    FUZZ_CHECK(host.notices.empty());
    FUZZ_CHECK(door::Session().CallerName.size() <= 255);
  } catch (const host::ProgramExit& exit) {
    FUZZ_CHECK(exit.code == 0);
    FUZZ_CHECK(host.notices.size() == 1);
    FUZZ_CHECK(host.notices.front().rfind("\xFE", 0) == 0);
  }
  door::ResetDoorState();
  return 0;
}
