// The files of the Linux BBS setups over arbitrary bytes: DOOR.SYS as the
// door rewrites it and DOOR32.SYS as the door reads it. The rewritten
// DOOR.SYS, read back as the door's text reader reads any file, holds every
// line of the original but line 15 (the new level) and line 42 (the time
// credits, plus the added minutes where they were a number), keeps what
// follows its end mark, and never has fewer than 15 lines.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "door/runtime/door32_drop_file.h"
#include "door/validation/door_sys_rewrite.h"
#include "door/validation/without_control_characters.h"
#include "fuzz_support.h"
#include "shared/dos_text.h"

namespace {

std::vector<std::string> ReadLines(const std::string& bytes) {
  shared::DosTextReader reader(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  std::vector<std::string> lines;
  while (!reader.AtEnd()) lines.push_back(reader.ReadLine());
  return lines;
}

std::string AfterTheMark(const std::string& bytes) {
  const size_t mark = bytes.find('\x1A');
  return mark == std::string::npos ? std::string() : bytes.substr(mark);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string level = input.ConsumeRandomLengthString(300);
  const int32_t minutes = input.ConsumeIntegral<int32_t>();
  const std::string original = input.ConsumeRemainingBytesAsString();

  std::string rewritten;
  for (const std::string& piece : door::RewriteDoorSys(original, level, minutes))
    rewritten += piece;

  const std::vector<std::string> before = ReadLines(original);
  std::vector<std::string> after = ReadLines(rewritten);
  // An empty last line without its end reads as no line at all.
  const size_t lines = std::max<size_t>(before.size(), door::kDoorSysSecurityLevelLine);
  FUZZ_CHECK(after.size() <= lines);
  after.resize(lines);
  for (size_t i = 0; i < after.size(); ++i) {
    const int line = static_cast<int>(i) + 1;
    if (line == door::kDoorSysSecurityLevelLine) {
      FUZZ_CHECK(after[i] == door::WithoutControlCharacters(level).substr(0, shared::kShortStringMax));
    } else if (line == door::kDoorSysTimeCreditsLine) {
      const std::string credits = shared::TrimBlanks(before[i]);
      const std::optional<int32_t> old =
          credits.empty() ? std::optional<int32_t>(0) : shared::ParseWholeNumber(credits);
      if (old && before[i].size() < shared::kShortStringMax) {
        const int64_t sum = std::clamp<int64_t>(int64_t{*old} + minutes, INT32_MIN, INT32_MAX);
        FUZZ_CHECK(after[i] == std::to_string(sum));
      } else if (!old) {
        FUZZ_CHECK(after[i] == before[i]);
      }
    } else {
      FUZZ_CHECK(after[i] == (i < before.size() ? before[i] : std::string()));
    }
  }
  FUZZ_CHECK(AfterTheMark(rewritten) == AfterTheMark(original));

  // DOOR32.SYS: read the same way twice, and its texts short strings.
  bool failed = false, failedAgain = false;
  const std::vector<uint8_t> bytes(original.begin(), original.end());
  const door::Door32Sys door32 = door::ParseDoor32Sys(bytes, &failed);
  FUZZ_CHECK(door::ParseDoor32Sys(bytes, &failedAgain) == door32 && failed == failedAgain);
  FUZZ_CHECK(door32.BbsName.size() <= shared::kShortStringMax);
  FUZZ_CHECK(door32.RealName.size() <= shared::kShortStringMax);
  FUZZ_CHECK(door32.Alias.size() <= shared::kShortStringMax);
  return 0;
}
