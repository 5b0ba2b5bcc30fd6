// DosTextReader over arbitrary bytes. One byte of the input picks how the
// text is read: line by line to the end, checked against the line rules
// written out on their own, or a sequence of line, number and skip reads
// chosen by the fuzzer, checked for what every read must give. Loading the
// same bytes from a file reads the same as reading them from memory, and so
// does a DosTextStream whose source hands the bytes over in pieces of a
// size the fuzzer chooses.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "host/real_file_system.h"
#include "shared/dos_text.h"
#include "shared/dos_text_stream.h"

namespace {

constexpr uint8_t kCr = 13, kLf = 10, kEndOfFile = 26;

// The lines of `text` up to its first Ctrl-Z: CR LF, CR and LF each end a
// line; each line keeps its first 255 characters.
std::vector<std::string> ExpectedLines(const std::vector<uint8_t>& text) {
  std::vector<std::string> lines;
  const auto end = std::find(text.begin(), text.end(), kEndOfFile);
  std::string line;
  bool open = false;
  for (auto it = text.begin(); it != end; ++it) {
    open = true;
    if (*it == kCr || *it == kLf) {
      if (*it == kCr && it + 1 != end && *(it + 1) == kLf) ++it;
      lines.push_back(line.substr(0, shared::kShortStringMax));
      line.clear();
      open = false;
    } else {
      line.push_back(static_cast<char>(*it));
    }
  }
  if (open) lines.push_back(line.substr(0, shared::kShortStringMax));
  return lines;
}

bool IsLineText(const std::string& line) {
  return line.size() <= shared::kShortStringMax &&
         line.find_first_of(std::string{char(kCr), char(kLf), char(kEndOfFile)}) ==
             std::string::npos;
}

void ReadToTheEnd(shared::DosTextReader reader, const std::vector<uint8_t>& text) {
  std::vector<std::string> lines;
  // Every read makes progress, so the file ends within its size in lines.
  while (!reader.AtEnd() && lines.size() <= text.size()) lines.push_back(reader.ReadLine());
  FUZZ_CHECK(lines == ExpectedLines(text));
  FUZZ_CHECK(reader.ReadLine().empty());
  FUZZ_CHECK(reader.ReadNumber() == 0);
}

void StreamToTheEnd(const std::vector<uint8_t>& text, size_t pieceSize) {
  size_t given = 0;
  shared::DosTextStream stream([&](uint8_t* buffer, size_t capacity) -> host::Result<size_t> {
    const size_t count = std::min({pieceSize, capacity, text.size() - given});
    std::copy_n(text.begin() + static_cast<std::ptrdiff_t>(given), count, buffer);
    given += count;
    return count;
  });
  std::vector<std::string> lines;
  while (!stream.AtEnd() && lines.size() <= text.size()) lines.emplace_back(stream.ReadLine());
  FUZZ_CHECK(lines == ExpectedLines(text));
  FUZZ_CHECK(stream.ReadLine().empty());
  FUZZ_CHECK(stream.Error() == host::kDosOk);
}

// Returns what the reads gave, one entry each.
std::vector<std::string> ReadAsChosen(shared::DosTextReader reader, FuzzedDataProvider& choices) {
  std::vector<std::string> trace;
  while (choices.remaining_bytes() > 0) {
    const bool wasAtEnd = reader.AtEnd();
    switch (choices.ConsumeIntegralInRange(0, 2)) {
      case 0: {
        const std::string line = reader.ReadLine();
        FUZZ_CHECK(IsLineText(line));
        FUZZ_CHECK(!wasAtEnd || line.empty());
        trace.push_back(line);
        break;
      }
      case 1: {
        const std::optional<int32_t> number = reader.ReadNumber();
        FUZZ_CHECK(!wasAtEnd || number == 0);
        trace.push_back(number ? std::to_string(*number) : "error");
        break;
      }
      default: reader.SkipLine(); break;
    }
    // The end, once reached, stays.
    FUZZ_CHECK(!wasAtEnd || reader.AtEnd());
  }
  return trace;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const uint8_t mode = provider.ConsumeIntegral<uint8_t>();
  // In the second mode the text comes first, then the choice of reads.
  const std::string textBytes =
      mode & 1 ? provider.ConsumeRandomLengthString(size) : provider.ConsumeRemainingBytesAsString();
  const std::vector<uint8_t> text(textBytes.begin(), textBytes.end());

  shared::DosTextReader fromMemory{std::vector<uint8_t>(text)};
  shared::DosTextReader fromFile;
  if (mode & 2) {
    const std::string path = fuzz_support::ScratchDirectory::Get().Write("TEXT.TXT", textBytes);
    host::RealFileSystem files;
    FUZZ_CHECK(fromFile.Load(files, path) == host::kDosOk);
  }

  if (mode & 1) {
    const std::vector<uint8_t> choiceBytes = provider.ConsumeRemainingBytes<uint8_t>();
    FuzzedDataProvider memoryChoices(choiceBytes.data(), choiceBytes.size());
    const std::vector<std::string> read = ReadAsChosen(std::move(fromMemory), memoryChoices);
    if (mode & 2) {
      FuzzedDataProvider fileChoices(choiceBytes.data(), choiceBytes.size());
      FUZZ_CHECK(ReadAsChosen(std::move(fromFile), fileChoices) == read);
    }
  } else {
    ReadToTheEnd(std::move(fromMemory), text);
    if (mode & 2) ReadToTheEnd(std::move(fromFile), text);
    StreamToTheEnd(text, 1 + (mode >> 2));
  }
  return 0;
}
