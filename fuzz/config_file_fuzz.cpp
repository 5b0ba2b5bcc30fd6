// The configuration file's readers over arbitrary bytes written as
// TMARK.CFG: the door's head reader and the editor's seven-line reader agree
// with each other, and what the editor reads, written back and read again,
// is the same seven lines.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "host/real_file_system.h"
#include "shared/config_file.h"
#include "shared/dos_text.h"

namespace {

bool IsLineText(const std::string& line) {
  return line.size() <= shared::kShortStringMax &&
         line.find_first_of("\r\n\x1A") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const std::string file = provider.ConsumeRandomLengthString(size);
  const fuzz_support::ScratchDirectory& scratch = fuzz_support::ScratchDirectory::Get();
  const std::string path = scratch.Write("TMARK.CFG", file);

  host::RealFileSystem files;
  const host::Result<shared::ConfigHead> readHead = shared::ReadConfigHead(files, path);
  FUZZ_CHECK(readHead.ok() || readHead.error() == host::kDosInvalidNumber);
  const shared::ConfigHead head = readHead.value_or(shared::ConfigHead{});

  const host::Result<shared::ConfigLines> readLines = shared::ReadConfigLines(files, path);
  FUZZ_CHECK(readLines.ok());
  const shared::ConfigLines& lines = *readLines;
  for (const std::string& line : lines) FUZZ_CHECK(IsLineText(line));
  if (readHead.ok()) {
    FUZZ_CHECK(head.bbsType == lines[0]);
    FUZZ_CHECK(head.dropPath == lines[1]);
  }

  // The editor's writer keeps every line the readers can give.
  const std::string copy = (scratch.Path() / "COPY.CFG").string();
  FUZZ_CHECK(shared::WriteConfigFile(files, copy, lines) == host::kDosOk);
  const host::Result<shared::ConfigLines> again = shared::ReadConfigLines(files, copy);
  FUZZ_CHECK(again.ok() && *again == lines);
  // The copy reads the same head. The rate too, when line 5 holds it whole:
  // the number rule may otherwise look past the line's 255 characters or on
  // into later lines, which the copy does not have.
  const host::Result<shared::ConfigHead> headAgain = shared::ReadConfigHead(files, copy);
  FUZZ_CHECK(headAgain.ok() || headAgain.error() == host::kDosInvalidNumber);
  const std::string& rateLine = lines[4];
  const bool rateInLine = rateLine.size() < shared::kShortStringMax &&
                          std::any_of(rateLine.begin(), rateLine.end(),
                                      [](char c) { return static_cast<uint8_t>(c) > ' '; });
  if (rateInLine) {
    FUZZ_CHECK(headAgain.error() == readHead.error());
    if (headAgain.ok()) FUZZ_CHECK(headAgain->lockedBaud == head.lockedBaud);
  }
  if (headAgain.ok() && readHead.ok())
    FUZZ_CHECK(headAgain->bbsType == head.bbsType && headAgain->dropPath == head.dropPath);
  return 0;
}
