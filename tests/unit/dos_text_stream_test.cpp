#include "shared/dos_text_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shared/dos_text.h"

namespace {

using shared::DosTextStream;

// A source that hands `text` over `pieceSize` bytes at a time, then fails
// with `failure` when one is given.
DosTextStream::Source Pieces(const std::string& text, size_t pieceSize,
                             host::DosError failure = host::kDosOk) {
  auto given = std::make_shared<size_t>(0);
  return [text, pieceSize, failure, given](uint8_t* buffer, size_t capacity) -> host::Result<size_t> {
    if (*given == text.size() && failure != host::kDosOk) return failure;
    const size_t count = std::min({pieceSize, capacity, text.size() - *given});
    std::copy_n(text.begin() + static_cast<std::ptrdiff_t>(*given), count, buffer);
    *given += count;
    return count;
  };
}

std::vector<std::string> StreamLines(DosTextStream stream) {
  std::vector<std::string> lines;
  do {
    lines.emplace_back(stream.ReadLine());
  } while (!stream.AtEnd());
  return lines;
}

std::vector<std::string> ReaderLines(const std::string& text) {
  shared::DosTextReader reader(std::vector<uint8_t>(text.begin(), text.end()));
  std::vector<std::string> lines;
  do {
    lines.push_back(reader.ReadLine());
  } while (!reader.AtEnd());
  return lines;
}

// Read as it comes, in pieces of any size, a file gives the lines that the
// whole file read at once gives.
TEST(DosTextStream, GivesTheLinesOfTheWholeFileWhateverThePieces) {
  const std::string longLine(600, 'x');
  const std::vector<std::string> texts = {
      "",
      "one line, no line end",
      "SF\r\nC:\\BBS\r\n\r\nJOHN DOE\r\n0\r\n",
      "SF\nC:\\BBS\n\nJOHN DOE\n0\n",
      "SF\rC:\\BBS\r\rJOHN DOE\r0\r",
      "a\r\n\nb\n\rc",
      "before\r\n\x1a" "after\r\n",
      "\x1a",
      "text\x1a\r\nmore",
      longLine + "\r\n" + std::string(255, 'y') + "\r\n" + std::string(256, 'z') + "\rlast",
      "tab\tbell\a escape\x1b[0;1;33;40m \xfe\r\n",
  };
  for (const std::string& text : texts) {
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{64}, text.size() + 1}) {
      EXPECT_EQ(StreamLines(DosTextStream(Pieces(text, piece))), ReaderLines(text))
          << testing::PrintToString(text) << " in pieces of " << piece;
    }
  }
}

// A CR that ends one piece of the file and an LF that begins the next are
// one line end, not an empty line after it.
TEST(DosTextStream, ALineEndAcrossTwoPiecesIsOne) {
  std::string text(DosTextStream::kPieceSize - 1, 'a');
  text += "\r\nnext\r\n";
  DosTextStream stream(Pieces(text, DosTextStream::kPieceSize));
  EXPECT_EQ(stream.ReadLine(), std::string(255, 'a'));
  EXPECT_FALSE(stream.AtEnd());
  EXPECT_EQ(stream.ReadLine(), "next");
  EXPECT_TRUE(stream.AtEnd());
  EXPECT_EQ(stream.ReadLine(), "");
}

TEST(DosTextStream, AFailedReadEndsTheStreamWithItsError) {
  DosTextStream stream(Pieces("first\r\nsecond", 7, host::kDosReadError));
  EXPECT_EQ(stream.ReadLine(), "first");
  EXPECT_EQ(stream.Error(), host::kDosOk);
  EXPECT_FALSE(stream.AtEnd());
  EXPECT_EQ(stream.ReadLine(), "second");
  EXPECT_EQ(stream.Error(), host::kDosReadError);
  EXPECT_TRUE(stream.AtEnd());
}

}  // namespace
