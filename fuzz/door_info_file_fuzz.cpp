// The door information file over arbitrary bytes under one of its five
// names (or none): found and read, or the door halts with exit code 255;
// what was read, rewritten with a new level and time, reads back as exactly
// the rewritten lines, and the rewrite leaves no other file behind.

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "door/validation/door_info_file.h"
#include "door/validation/validation_context.h"
#include "fuzz_support.h"
#include "shared/dos_text.h"
#include "support/exit_code.h"
#include "support/fake_host.h"

namespace {

constexpr const char* kNames[] = {"SFDOORS.DAT", "SFMAIN.DAT", "SFFILE.DAT", "SFMESS.DAT",
                                  "SFSYSOP.DAT"};

bool IsLineText(const std::string& line) {
  return line.size() <= shared::kShortStringMax &&
         line.find_first_of("\r\n\x1A") == std::string::npos;
}

size_t EntryCount(const std::filesystem::path& directory) {
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    (void)entry;
    ++count;
  }
  return count;
}

// Runs a step of the door; the exit code when it ended the program.
int Ends(testing_support::FakeHost& host, const std::function<void()>& step) {
  return testing_support::ExitCodeOf(host, step).value_or(-1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz_support::ScratchDirectory& scratch = fuzz_support::ScratchDirectory::Get();
  // The door looks for the file in its current directory.
  static const bool inScratch = chdir(scratch.Path().c_str()) == 0;
  FUZZ_CHECK(inScratch);
  scratch.Empty();

  FuzzedDataProvider provider(data, size);
  const size_t which = provider.ConsumeIntegralInRange<size_t>(0, std::size(kNames));
  const bool lower = provider.ConsumeBool();
  const std::string level = provider.ConsumeRandomLengthString(shared::kShortStringMax);
  const uint16_t seconds = provider.ConsumeIntegral<uint16_t>();
  const std::string callerName = provider.ConsumeRandomLengthString(shared::kShortStringMax);
  const int32_t baudRate = provider.ConsumeIntegral<int32_t>();
  if (which < std::size(kNames)) {
    std::string name = kNames[which];
    if (lower)
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    scratch.Write(name, provider.ConsumeRemainingBytesAsString());
  }

  testing_support::FakeHost host;
  door::ValidationContext door(host);
  door.session.CallerName = callerName;
  door.session.BaudRate = baudRate;

  const int found = Ends(host, [&] { door::FindDoorInfoFile(door); });
  if (which == std::size(kNames)) {
    FUZZ_CHECK(found == 255);
    return 0;
  }
  FUZZ_CHECK(found == -1);
  FUZZ_CHECK(door.doorInfo.FileName == kNames[which]);
  FUZZ_CHECK(Ends(host, [&] { door::ReadDoorInfoFile(door); }) == -1);
  for (const std::string& line : door.doorInfo.Lines) FUZZ_CHECK(IsLineText(line));
  FUZZ_CHECK(door.doorInfo.Lines[door::kDateLine] != "00-00-80");
  FUZZ_CHECK(door.doorInfo.Lines[door::kDateLine] != "01-01-80");

  const auto rewritten = door::RewrittenLines(door, level, seconds);
  int linesWritten = 0;
  FUZZ_CHECK(Ends(host, [&] {
               door::RewriteDoorInfoFile(door, level, seconds, [&](int16_t line) {
                 FUZZ_CHECK(line == ++linesWritten);
               });
             }) == -1);
  FUZZ_CHECK(linesWritten == door::kDoorInfoLineCount);
  FUZZ_CHECK(EntryCount(scratch.Path()) == 1);

  door::ValidationContext nextCall(host);
  FUZZ_CHECK(Ends(host, [&] { door::FindDoorInfoFile(nextCall); }) == -1);
  FUZZ_CHECK(Ends(host, [&] { door::ReadDoorInfoFile(nextCall); }) == -1);
  FUZZ_CHECK(nextCall.doorInfo.Lines == rewritten);
  FUZZ_CHECK(host.notices.empty());
  return 0;
}
