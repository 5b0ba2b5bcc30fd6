#include "shared/dos_text.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "host/real_file_system.h"
#include "support/scratch_directory.h"

namespace {

using shared::DosTextReader;
using shared::ParseWholeNumber;

DosTextReader Reader(const std::string& text) { return DosTextReader(std::vector<uint8_t>(text.begin(), text.end())); }

std::vector<std::string> Lines(const std::string& text, int count) {
  DosTextReader reader = Reader(text);
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back(reader.ReadLine());
  return lines;
}

TEST(DosTextReader, EveryKindOfLineEndGivesTheSameLines) {
  const std::vector<std::string> expected = {"SF", "C:\\BBS", "", "JOHN DOE", "0", "", ""};
  for (const std::string& text : {
           std::string("SF\r\nC:\\BBS\r\n\r\nJOHN DOE\r\n0\r\n"),
           std::string("SF\nC:\\BBS\n\nJOHN DOE\n0\n"),
           std::string("SF\rC:\\BBS\r\rJOHN DOE\r0\r"),
           std::string("SF\r\nC:\\BBS\n\r\nJOHN DOE\r0"),  // mixed, last line unended
       }) {
    EXPECT_EQ(Lines(text, 7), expected) << testing::PrintToString(text);
  }
}

TEST(DosTextReader, OnlyOneLfBelongsToACr) {
  // CR LF LF is a line end followed by an empty line; LF CR is two ends.
  EXPECT_EQ(Lines("a\r\n\nb\n\rc", 5), (std::vector<std::string>{"a", "", "b", "", "c"}));
}

TEST(DosTextReader, CtrlZEndsTheFile) {
  DosTextReader reader = Reader("one\r\ntw\x1Ao\r\nthree\r\n");
  EXPECT_FALSE(reader.AtEnd());
  EXPECT_EQ(reader.ReadLine(), "one");
  EXPECT_EQ(reader.ReadLine(), "tw");
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.ReadLine(), "");
  // A CR just before the mark is a line end; the LF after the mark is not read.
  DosTextReader marked = Reader("x\r\x1A\nmore");
  EXPECT_EQ(marked.ReadLine(), "x");
  EXPECT_TRUE(marked.AtEnd());
  EXPECT_EQ(marked.ReadLine(), "");
}

TEST(DosTextReader, LongLinesKeep255CharactersAndSkipTheRest) {
  const std::string longLine = std::string(255, 'a') + std::string(45, 'b');
  DosTextReader reader = Reader(longLine + "\r\nnext\r\n");
  EXPECT_EQ(reader.ReadLine(), std::string(255, 'a'));
  EXPECT_EQ(reader.ReadLine(), "next");
}

TEST(DosTextReader, PastTheEndGivesEmptyText) {
  DosTextReader reader = Reader("only");
  EXPECT_EQ(reader.ReadLine(), "only");
  EXPECT_TRUE(reader.AtEnd());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(reader.ReadLine(), "");
  EXPECT_EQ(reader.ReadNumber(), 0);
  DosTextReader empty;
  EXPECT_TRUE(empty.AtEnd());
  EXPECT_EQ(empty.ReadLine(), "");
}

TEST(DosTextReader, ControlCharactersOtherThanLineEndsAreText) {
  EXPECT_EQ(Lines(std::string("a\tb\0c\r\n", 7), 1), (std::vector<std::string>{std::string("a\tb\0c", 5)}));
}

TEST(DosTextReader, ReadNumberThenTheNextLine) {
  struct Case {
    std::string text;
    std::optional<int32_t> number;
    std::string nextLine;
  } cases[] = {
      {"9600\r\nnext", 9600, "next"},
      {"4800\nnext", 4800, "next"},
      {"$9600\r\nnext", 38400, "next"},
      {"  \t 115200  \r\nnext", 115200, "next"},
      {"19200 baud locked\r\nnext", 19200, "next"},  // the rest of the line goes
      {"\r\n\r\n  2400\r\nnext", 2400, "next"},         // empty lines are passed over
      {"\n\n2400\nnext", 2400, "next"},
      {"-5\rnext", -5, "next"},
      {"12abc\r\nnext", std::nullopt, "next"},
      {"baud\r\nnext", std::nullopt, "next"},
      {"$\r\nnext", std::nullopt, "next"},
      {"", 0, ""},
      {"   \r\n  \r\n", 0, ""},
      {"  \x1A" "9600\r\n", 0, ""},  // the end mark is not passed over
      {"96\x1A" "00\r\n", 96, ""},
  };
  for (const Case& c : cases) {
    DosTextReader reader = Reader(c.text);
    EXPECT_EQ(reader.ReadNumber(), c.number) << testing::PrintToString(c.text);
    EXPECT_EQ(reader.ReadLine(), c.nextLine) << testing::PrintToString(c.text);
  }
}

TEST(DosTextReader, ANumberLongerThan32CharactersIsNoNumberAndItsLineIsSkippedWhole) {
  // The first 32 characters alone would read as 0.
  DosTextReader reader = Reader(std::string(40, '0') + "5 more\r\nnext\r\n");
  EXPECT_EQ(reader.ReadNumber(), std::nullopt);
  EXPECT_EQ(reader.ReadLine(), "next");
  // Exactly 32 characters is a number.
  DosTextReader exact = Reader(std::string(30, '0') + "42\r\nnext\r\n");
  EXPECT_EQ(exact.ReadNumber(), 42);
  EXPECT_EQ(exact.ReadLine(), "next");
}

// Wherever the first CR or LF lies, from wherever the search starts,
// whatever follows it, the line-end search finds what a search a byte at a
// time finds, also where the text is longer than the pieces it searches at
// a time. The neighbours of both (9, 11, 12, 14) and their high-bit twins
// are no line ends.
TEST(FindLineEnd, FindsWhatAByteAtATimeSearchFinds) {
  auto oneByOne = [](const uint8_t* from, const uint8_t* end) {
    while (from < end && *from != 13 && *from != 10) ++from;
    return from;
  };
  // A text of `size` bytes with `mark` at `place`, searched from each of `starts`.
  auto expectSame = [&](size_t size, size_t place, uint8_t mark, const std::vector<size_t>& starts) {
    std::vector<uint8_t> text(size);
    for (size_t i = 0; i < size; ++i) {
      static constexpr uint8_t kFiller[] = {'a', 9, 12, 14, 13 + 128, 10 + 128, 0, 255};
      text[i] = kFiller[i % sizeof kFiller];
    }
    if (place < size) text[place] = mark;
    // A second line end after the first must not be taken for it.
    if (place + 3 < size) text[place + 3] = 10;
    for (const size_t start : starts) {
      if (start > size) continue;
      const uint8_t* const from = text.data() + start;
      const uint8_t* const end = text.data() + size;
      ASSERT_EQ(shared::FindLineEnd(from, end) - text.data(), oneByOne(from, end) - text.data())
          << "size " << size << ", mark " << int{mark} << " at " << place << ", from " << start;
    }
  };
  const uint8_t marks[] = {13, 10, 11};
  std::vector<size_t> everyStart(101);
  for (size_t start = 0; start <= 100; ++start) everyStart[start] = start;
  for (size_t size = 0; size <= 100; ++size)
    for (size_t place = 0; place <= size; ++place)
      for (const uint8_t mark : marks) expectSame(size, place, mark, everyStart);
  // Long texts: the places and starts around the edges of 512-byte pieces.
  const std::vector<size_t> edges = {0, 1, 510, 511, 512, 513, 1000, 1023, 1024, 1025, 1535, 1536, 2000};
  for (const size_t size : {511, 512, 513, 1024, 2000})
    for (const size_t place : edges)
      for (const uint8_t mark : marks)
        if (place <= size) expectSame(size, place, mark, edges);
}

TEST(ParseWholeNumber, Syntax) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
  } cases[] = {
      {"0", 0},
      {"30", 30},
      {"+30", 30},
      {"-30", -30},
      {"-0", 0},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"$9600", 0x9600},
      {"$ff", 255},
      {"$7FFFFFFF", 0x7FFFFFFF},
      {"$000000010", 16},
      // Hexadecimal must fit the signed range too, and takes no sign.
      {"$80000000", std::nullopt},
      {"$FFFFFFFF", std::nullopt},
      {"-$10", std::nullopt},
      {"+$10", std::nullopt},
      {"$-1", std::nullopt},
      {"$", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"", std::nullopt},
      {" 30", std::nullopt},
      {"30 ", std::nullopt},
      {"3 0", std::nullopt},
      {"12abc", std::nullopt},
      {"$12G", std::nullopt},
      {"1e3", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseWholeNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextHelpers, TrimUpperCaseAndJoin) {
  EXPECT_EQ(shared::TrimBlanks("  30 "), "30");
  EXPECT_EQ(shared::TrimBlanks("   "), "");
  EXPECT_EQ(shared::TrimBlanks(""), "");
  EXPECT_EQ(shared::TrimBlanks(std::string("\t x\0 ", 5)), std::string("\t x\0", 4));  // blanks only
  EXPECT_EQ(shared::UpperCaseText("c:\\bbs\\Node1 \x84"), "C:\\BBS\\NODE1 \x84");
  // Keys: only a-z change; the neighbours of the range and CP437 stay.
  EXPECT_EQ(shared::UpperCaseText("`az{@AZ["), "`AZ{@AZ[");
  EXPECT_EQ(shared::UpperCaseLetter('q'), 'Q');
  EXPECT_EQ(shared::UpperCaseLetter(0x84), 0x84);
  EXPECT_EQ(shared::UpperCaseLetter(0), 0);
  EXPECT_EQ(shared::JoinDosLines({"SF", "", "x"}), "SF\r\n\r\nx\r\n");
  EXPECT_EQ(shared::JoinDosLines({}), "");
}

TEST(DosTextReader, LoadsByDosPath) {
  namespace fs = std::filesystem;
  const testing_support::ScratchDirectory scratch;
  const std::string pattern = scratch.Path().string();
  {
    std::ofstream out(pattern + "/door.sys", std::ios::binary);
    out << "COM1:\r\n2400\r\n";
  }
  host::RealFileSystem files;
  DosTextReader reader;
  ASSERT_EQ(reader.Load(files, pattern + "\\DOOR.SYS"), host::kDosOk);
  EXPECT_EQ(reader.ReadLine(), "COM1:");
  EXPECT_EQ(reader.ReadNumber(), 2400);
  EXPECT_EQ(reader.Load(files, pattern + "\\MISSING"), host::kDosFileNotFound);
  EXPECT_EQ(reader.Load(files, pattern), host::kDosAccessDenied);
}

}  // namespace
