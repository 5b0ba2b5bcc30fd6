// The configuration file's readers over arbitrary bytes written as
// TMARK.CFG: the door's head reader and the editor's seven-line reader agree
// with each other, and what the editor reads, written back and read again,
// is the same seven lines. ConfigMinutes takes any line and reads a number
// written with blanks around it as its low 16 bits.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "host/files.h"
#include "shared/config_file.h"
#include "shared/dos_text.h"

namespace {

bool IsLineText(const std::string& line) {
  return line.size() <= shared::kShortStringMax &&
         line.find_first_of("\r\n\x1A") == std::string::npos;
}

void CheckMinutes(FuzzedDataProvider& provider, const std::string& line7) {
  shared::ConfigMinutes(line7);
  const int32_t value = provider.ConsumeIntegral<int32_t>();
  const std::string blanks(provider.ConsumeIntegralInRange(0, 3), ' ');
  const int16_t low16 = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value)));
  FUZZ_CHECK(shared::ConfigMinutes(blanks + std::to_string(value) + blanks) == low16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const std::string file = provider.ConsumeRandomLengthString(size);
  const fuzz_support::ScratchDirectory& scratch = fuzz_support::ScratchDirectory::Get();
  const std::string path = scratch.Write("TMARK.CFG", file);

  shared::ConfigHead head;
  const shared::ConfigReadStatus status = shared::ReadConfigHead(path, &head);
  FUZZ_CHECK(status != shared::ConfigReadStatus::kCannotOpen);

  std::array<std::string, 7> lines;
  FUZZ_CHECK(shared::ReadConfigLines(path, &lines) == host::kDosOk);
  for (const std::string& line : lines) FUZZ_CHECK(IsLineText(line));
  FUZZ_CHECK(head.bbsType == lines[0]);
  FUZZ_CHECK(head.dropPath == lines[1]);

  // The editor's writer keeps every line the readers can give.
  const std::string copy = (scratch.Path() / "COPY.CFG").string();
  FUZZ_CHECK(shared::WriteConfigFile(copy, lines) == host::kDosOk);
  std::array<std::string, 7> again;
  FUZZ_CHECK(shared::ReadConfigLines(copy, &again) == host::kDosOk);
  FUZZ_CHECK(again == lines);
  // The copy reads the same head. The rate too, when line 5 holds it whole:
  // the number rule may otherwise look past the line's 255 characters or on
  // into later lines, which the copy does not have.
  shared::ConfigHead headAgain;
  const shared::ConfigReadStatus statusAgain = shared::ReadConfigHead(copy, &headAgain);
  FUZZ_CHECK(headAgain.bbsType == head.bbsType && headAgain.dropPath == head.dropPath);
  const std::string& rateLine = lines[4];
  const bool rateInLine = rateLine.size() < shared::kShortStringMax &&
                          std::any_of(rateLine.begin(), rateLine.end(),
                                      [](char c) { return static_cast<uint8_t>(c) > ' '; });
  if (rateInLine) {
    FUZZ_CHECK(statusAgain == status);
    FUZZ_CHECK(headAgain.lockedBaud == head.lockedBaud);
  }

  CheckMinutes(provider, lines[6]);
  return 0;
}
