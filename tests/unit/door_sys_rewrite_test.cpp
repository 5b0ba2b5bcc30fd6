// The DOOR.SYS rewrite, bytes in and bytes out: the files as each BBS writes
// them, then the shapes a file can take (line ends, length, line 42, the
// end mark).

#include "door/validation/door_sys_rewrite.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "bbs_fixtures.h"

namespace {

std::string Joined(const std::vector<std::string>& pieces) {
  std::string bytes;
  for (const std::string& piece : pieces) bytes += piece;
  return bytes;
}

std::string Rewritten(const std::string& original, const std::string& level = "25",
                      int32_t minutes = 30) {
  return Joined(door::RewriteDoorSys(original, level, minutes));
}

// `count` lines "line 1", "line 2", ... each followed by `end`.
std::string Numbered(int count, const std::string& end) {
  std::string bytes;
  for (int k = 1; k <= count; ++k) bytes += "line " + std::to_string(k) + end;
  return bytes;
}

// `bytes` (every line ended by `end`) with line `number` (from 1) replaced.
std::string WithLine(const std::string& bytes, const std::string& end, int number,
                     const std::string& text) {
  size_t start = 0;
  for (int k = 1; k < number; ++k) start = bytes.find(end, start) + end.size();
  const size_t stop = bytes.find(end, start);
  return bytes.substr(0, start) + text + bytes.substr(stop);
}

std::string Repeated(const std::string& text, int times) {
  std::string bytes;
  for (int k = 0; k < times; ++k) bytes += text;
  return bytes;
}

struct BbsCase {
  const char* fixture;
  const char* lineEnd;
  const char* timeCredits;  // line 42 after 30 minutes were added; none: no line 42
  size_t lines;
};

void PrintTo(const BbsCase& c, std::ostream* os) { *os << c.fixture; }

class DoorSysAsBbsesWriteIt : public ::testing::TestWithParam<BbsCase> {};

TEST_P(DoorSysAsBbsesWriteIt, OnlyLevelAndTimeCreditsChange) {
  const BbsCase& c = GetParam();
  const std::string original = bbs_testing::BbsFixture(c.fixture);
  std::string expected = WithLine(original, c.lineEnd, 15, "25");
  if (c.timeCredits != nullptr) expected = WithLine(expected, c.lineEnd, 42, c.timeCredits);
  EXPECT_EQ(Rewritten(original), expected);
  EXPECT_EQ(door::RewriteDoorSys(original, "25", 30).size(), c.lines) << "one piece per line";
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DoorSysAsBbsesWriteIt,
    ::testing::Values(BbsCase{"synchronet/DOOR.SYS", "\n", "30", 52},
                      // The 31 lines and 21 empty ones: the empty line 42 gets the minutes.
                      BbsCase{"synchronet/gap31/DOOR.SYS", "\n", "30", 52},
                      BbsCase{"wwiv/door.sys", "\n", "30", 52},
                      BbsCase{"mystic/DOOR.SYS", "\n", "30", 52},
                      // 31 lines: no line 42 is added.
                      BbsCase{"maximus/node03/Door.Sys", "\n", nullptr, 31},
                      BbsCase{"enigma/node1/DOOR.SYS", "\r\n", "286", 52}),  // 256 + 30
    [](const auto& info) {
      std::string name = info.param.fixture;
      name = name.substr(0, name.rfind('/'));
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

struct ShapeCase {
  const char* what;
  std::string original;
  std::string level;
  int32_t minutes;
  std::string expected;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.what; }

class DoorSysShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(DoorSysShapes, Rewrite) {
  const ShapeCase& c = GetParam();
  EXPECT_EQ(Rewritten(c.original, c.level, c.minutes), c.expected);
}

const std::string k52 = Numbered(52, "\r\n");

INSTANTIATE_TEST_SUITE_P(
    Cases, DoorSysShapes,
    ::testing::Values(
        // Each line keeps its own end: CR LF, LF alone, CR alone.
        ShapeCase{"MixedLineEnds",
                  Numbered(13, "\r\n") + "line 14\n" + "10\r" + "line 16\n",
                  "25", 30,
                  Numbered(13, "\r\n") + "line 14\n" + "25\r" + "line 16\n"},
        // No line 42: nothing is added; the short file gains lines to 15
        // with its first line end, its last line gaining one too.
        ShapeCase{"TwelveLinesLfOnly", Numbered(11, "\n") + "555-1212", "25", 30,
                  Numbered(11, "\n") + "555-1212\n\n\n25\n"},
        // After a last line ended by CR alone, an added LF would join it.
        ShapeCase{"LastLineEndedByCr", Numbered(6, "\n") + "line 7\r", "25", 0,
                  Numbered(6, "\n") + "line 7\r" + Repeated("\r", 7) + "25\r"},
        ShapeCase{"EmptyFile", "", "25", 30, Repeated("\r\n", 14) + "25\r\n"},
        ShapeCase{"ThirtyOneLines", Numbered(31, "\r\n"), "25", 30,
                  WithLine(Numbered(31, "\r\n"), "\r\n", 15, "25")},
        // Line 42 by the number rule: blanks around it, a sign, empty.
        ShapeCase{"CreditsWithBlanks", WithLine(k52, "\r\n", 42, " 10 "), "25", 30,
                  WithLine(WithLine(k52, "\r\n", 15, "25"), "\r\n", 42, "40")},
        ShapeCase{"CreditsEmpty", WithLine(k52, "\r\n", 42, ""), "25", 30,
                  WithLine(WithLine(k52, "\r\n", 15, "25"), "\r\n", 42, "30")},
        ShapeCase{"CreditsGoNegative", WithLine(k52, "\r\n", 42, "-45"), "25", 30,
                  WithLine(WithLine(k52, "\r\n", 15, "25"), "\r\n", 42, "-15")},
        // Something else than a number stays as the BBS wrote it.
        ShapeCase{"CreditsNotANumber", k52, "25", 30, WithLine(k52, "\r\n", 15, "25")},
        ShapeCase{"CreditsAtTheTop", WithLine(k52, "\r\n", 42, "2147483647"), "25", 30,
                  WithLine(WithLine(k52, "\r\n", 15, "25"), "\r\n", 42, "2147483647")},
        ShapeCase{"NoMinutesAdded", WithLine(k52, "\r\n", 42, "7"), "25", 0,
                  WithLine(WithLine(k52, "\r\n", 15, "25"), "\r\n", 42, "7")},
        // The level as configured, line breaks taken out; an empty one
        // empties line 15.
        ShapeCase{"LevelWithLineBreaks", k52, "2\r\n5\x1A", 0,
                  WithLine(k52, "\r\n", 15, "25")},
        ShapeCase{"EmptyLevel", k52, "", 0, WithLine(k52, "\r\n", 15, "")},
        // An emptied line 15 ended by LF after line 14's lone CR gets a CR
        // of its own, or the two ends would read as one.
        ShapeCase{"EmptyLevelAfterALoneCr", Numbered(13, "\n") + "line 14\r" + "10\n" + "line 16\n",
                  "", 0, Numbered(13, "\n") + "line 14\r" + "\r\n" + "line 16\n"},
        // A long line is carried whole, not cut to 255 characters.
        ShapeCase{"LongLineKept", WithLine(k52, "\r\n", 10, std::string(300, 'x')), "25", 0,
                  WithLine(WithLine(k52, "\r\n", 10, std::string(300, 'x')), "\r\n", 15, "25")},
        // What follows the end mark stays after it; lines added to a short
        // file go before it.
        ShapeCase{"EndMarkAfterTheLines", k52 + "\x1A" "junk\r\n", "25", 0,
                  WithLine(k52, "\r\n", 15, "25") + "\x1A" "junk\r\n"},
        ShapeCase{"EndMarkInAShortFile", Numbered(13, "\r\n") + "line 14\x1A", "25", 0,
                  Numbered(13, "\r\n") + "line 14\r\n25\r\n\x1A"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(DoorSysRewrite, PiecesAreTheLinesThenWhatFollowsTheMark) {
  const std::vector<std::string> pieces =
      door::RewriteDoorSys("a\nb\r\n" + Numbered(13, "\r") + "\x1A" "x", "25", 0);
  ASSERT_EQ(pieces.size(), 16u);
  EXPECT_EQ(pieces[0], "a\n");
  EXPECT_EQ(pieces[1], "b\r\n");
  EXPECT_EQ(pieces[14], "25\r");
  EXPECT_EQ(pieces[15], "\x1A" "x");
}

}  // namespace
