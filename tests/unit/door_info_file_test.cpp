#include "door/validation/door_info_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host/program_exit.h"
#include "validation_board.h"

namespace {

using namespace validation_testing;

class DoorInfoFileTest : public ::testing::Test {
 protected:
  void SetUp() override { SignOn(door); }

  // Finds, reads and rewrites with level 20 and 1800 seconds; the bytes written.
  std::string Rewrite(const std::string& level = "20", uint16_t seconds = 1800) {
    door::FindDoorInfoFile(door);
    door::ReadDoorInfoFile(door);
    door::RewriteDoorInfoFile(door, level, seconds, nullptr);
    return board.Read(door.doorInfo.DiskName);
  }

  // Declared first, so the scratch directory is in place before the host and the context are
  // built, and outlives them.
  ScratchDirectory board{ScratchDirectory::kAsCurrent};
  testing_support::FakeHost fake;
  door::ValidationContext door{fake};
};

std::vector<std::string> NumberedLines(int count) {
  std::vector<std::string> lines;
  for (int k = 1; k <= count; ++k) lines.push_back("line " + std::to_string(k));
  return lines;
}

TEST_F(DoorInfoFileTest, RewriteReplacesFourLinesAndCarriesTheRest) {
  CopyFixture(board, "SFDOORS.DAT");
  std::vector<std::string> expected = FixtureDoorInfoLines();
  expected[2] = "JOHN DOE";
  expected[5] = "0";
  expected[11] = "20";
  expected[16] = "1800";
  expected[39] = "N/A";  // the fixture's 00-00-80
  // The fixture's lines are held by their number, with an entry 0 that belongs to no line and must
  // go before they are joined as file text.
  expected.erase(expected.begin());
  EXPECT_EQ(Rewrite(), DosLines(expected));
}

TEST_F(DoorInfoFileTest, RemoteCallerRateIsLineFiveAndEmptyLevelStaysEmpty) {
  door.session.BaudRate = 38400;
  board.Write("SFDOORS.DAT", DosLines(NumberedLines(39)));
  door::FindDoorInfoFile(door);
  door::ReadDoorInfoFile(door);
  const auto lines = door::RewrittenLines(door, "", 0);
  EXPECT_EQ(lines[5], "38400");
  EXPECT_EQ(lines[11], "");
  EXPECT_EQ(lines[16], "0");
}

TEST_F(DoorInfoFileTest, ShortFileGainsEmptyLinesUpTo39) {
  board.Write("SFDOORS.DAT", DosLines(NumberedLines(20)));
  std::vector<std::string> expected = NumberedLines(20);
  expected.resize(39);
  expected[1] = "JOHN DOE";
  expected[4] = "0";
  expected[10] = "20";
  expected[15] = "1800";
  EXPECT_EQ(Rewrite(), DosLines(expected));
}

TEST_F(DoorInfoFileTest, LongFileKeepsItsFirst39Lines) {
  board.Write("SFDOORS.DAT", DosLines(NumberedLines(45)));
  const std::string written = Rewrite();
  std::vector<std::string> expected = NumberedLines(39);
  expected[1] = "JOHN DOE";
  expected[4] = "0";
  expected[10] = "20";
  expected[15] = "1800";
  EXPECT_EQ(written, DosLines(expected));
}

TEST_F(DoorInfoFileTest, LongLineIsCutTo255Characters) {
  std::vector<std::string> lines = NumberedLines(39);
  lines[7] = std::string(300, 'x');
  board.Write("SFDOORS.DAT", DosLines(lines));
  door::FindDoorInfoFile(door);
  door::ReadDoorInfoFile(door);
  EXPECT_EQ(door.doorInfo.Lines[8], std::string(255, 'x'));
  EXPECT_EQ(door.doorInfo.Lines[9], "line 9");
}

TEST_F(DoorInfoFileTest, LoneLineFeedsEndLines) {
  std::string bytes;
  for (const std::string& line : NumberedLines(39)) bytes += line + "\n";
  board.Write("SFDOORS.DAT", bytes);
  door::FindDoorInfoFile(door);
  door::ReadDoorInfoFile(door);
  EXPECT_EQ(door.doorInfo.Lines[31], "line 31");
  EXPECT_EQ(door::PhoneNumberLine(door), "line 31");
}

// The whole line has to match: a stray space, slashes or a four-digit year is enough to keep the
// text as it was read.
TEST_F(DoorInfoFileTest, DateRuleMatchesOnlyTheTwoExactTexts) {
  const struct {
    const char* read;
    const char* kept;
  } cases[] = {
      {"00-00-80", "N/A"},     {"01-01-80", "N/A"},       {"00-00-1980", "00-00-1980"},
      {"00/00/80", "00/00/80"}, {" 00-00-80", " 00-00-80"}, {"01-01-80 ", "01-01-80 "},
      {"03-07-96", "03-07-96"}, {"", ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = NumberedLines(39);
    lines[38] = c.read;
    board.Write("SFDOORS.DAT", DosLines(lines));
    door::FindDoorInfoFile(door);
    door::ReadDoorInfoFile(door);
    EXPECT_EQ(door.doorInfo.Lines[39], c.kept) << "line 39 read as '" << c.read << "'";
  }
}

TEST_F(DoorInfoFileTest, CandidatesAreTriedInOrderAndMatchedWithoutCase) {
  board.Write("sfmess.dat", DosLines(NumberedLines(39)));
  board.Write("SfMain.Dat", DosLines(NumberedLines(39)));
  door::FindDoorInfoFile(door);
  // FileName holds the candidate's upper-case name, DiskName the spelling found on disk.
  // SFMAIN.DAT comes before SFMESS.DAT, and SFDOORS.DAT, once written below, before both.
  EXPECT_EQ(door.doorInfo.FileName, "SFMAIN.DAT");
  EXPECT_EQ(door.doorInfo.DiskName, "SfMain.Dat");

  board.Write("sfdoors.dat", DosLines(NumberedLines(39)));
  Rewrite();
  EXPECT_EQ(door.doorInfo.FileName, "SFDOORS.DAT");
  // Rewritten under its own spelling: no second file appears.
  EXPECT_EQ(board.Entries(), (std::set<std::string>{"SfMain.Dat", "sfdoors.dat", "sfmess.dat"}));
  EXPECT_NE(board.Read("sfdoors.dat").find("\r\n1800\r\n"), std::string::npos);
}

TEST_F(DoorInfoFileTest, MissingFileIsErrorOneOnTheLocalScreenOnly) {
  // The one data file lies a directory further down, which shows that the search stays in the
  // current directory.
  std::filesystem::create_directory(board.Path() / "other");
  WriteFileBytes(board.Path() / "other" / "SFDOORS.DAT", DosLines(NumberedLines(39)));
  EXPECT_EQ(ExitCodeOf(fake, [&] { door::FindDoorInfoFile(door); }), 255);
  EXPECT_EQ(fake.Text(1, 1, 23), "\xFE Data file not found! ");
  EXPECT_EQ(fake.Text(1, 2, 13), "\xFE Halting!!! ");
  EXPECT_EQ(fake.Screen().CellAt(1, 1).attribute, 0x0F);
  EXPECT_EQ(fake.beeps, 1);
  EXPECT_EQ(fake.notices, (std::vector<std::string>{"\xFE Data file not found!", "\xFE Halting!!!"}));
}

TEST_F(DoorInfoFileTest, AnyKindOfEntryIsFoundAndUnreadableOneIsErrorTwo) {
  // A directory of that name satisfies the search, so the readable SFMAIN.DAT is passed over and
  // the failure comes only at the read.
  std::filesystem::create_directory(board.Path() / "SFDOORS.DAT");
  board.Write("SFMAIN.DAT", DosLines(NumberedLines(39)));
  door::FindDoorInfoFile(door);
  EXPECT_EQ(door.doorInfo.FileName, "SFDOORS.DAT");
  EXPECT_EQ(ExitCodeOf(fake, [&] { door::ReadDoorInfoFile(door); }), 255);
  EXPECT_EQ(fake.Text(1, 1, 41), "\xFE An error occurred reading SFDOORS.DAT! ");
  EXPECT_EQ(fake.Text(1, 2, 12), "\xFE Halting!!!");
}

TEST_F(DoorInfoFileTest, InterruptedRewriteLeavesTheOldFileWhole) {
  CopyFixture(board, "SFDOORS.DAT");
  const std::string before = board.Read("SFDOORS.DAT");
  door::FindDoorInfoFile(door);
  door::ReadDoorInfoFile(door);
  std::vector<int16_t> seen;
  EXPECT_EQ(ExitCodeOf(fake, [&] {
              door::RewriteDoorInfoFile(door, "20", 1800, [&](int16_t line) {
                seen.push_back(line);
                EXPECT_EQ(board.Read("SFDOORS.DAT"), before) << "after line " << line;
                if (line == 12) host::EndProgram(0);  // the carrier dropped here
              });
            }),
            0);
  EXPECT_EQ(seen.size(), 12u);
  EXPECT_EQ(board.Read("SFDOORS.DAT"), before);
  EXPECT_EQ(board.Entries(), std::set<std::string>{"SFDOORS.DAT"});
}

TEST_F(DoorInfoFileTest, RewriteReportsEachLineInOrderAndKeepsPermissions) {
  CopyFixture(board, "SFDOORS.DAT");
  // Under the common umask 022 a file created with 0666 ends up as 0644, so finding 0640
  // afterwards shows that the old mode was carried over.
  chmod((board.Path() / "SFDOORS.DAT").c_str(), 0640);
  door::FindDoorInfoFile(door);
  door::ReadDoorInfoFile(door);
  std::vector<int16_t> seen;
  door::RewriteDoorInfoFile(door, "20", 1800, [&](int16_t line) { seen.push_back(line); });
  std::vector<int16_t> expected;
  for (int16_t k = 1; k <= 39; ++k) expected.push_back(k);
  EXPECT_EQ(seen, expected);
  struct stat info {};
  ASSERT_EQ(stat((board.Path() / "SFDOORS.DAT").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(DoorInfoFileTest, VanishedDirectoryIsAFatalFileErrorAtTheRewrite) {
  CopyFixture(board, "SFDOORS.DAT");
  door::FindDoorInfoFile(door);
  door::ReadDoorInfoFile(door);
  // The file goes first because remove only takes an empty directory. The lines are already in
  // memory by now, so the error comes from the writing.
  std::filesystem::remove(board.Path() / "SFDOORS.DAT");
  std::filesystem::remove(board.Path());
  // The number itself is left open and only has to agree with the notice. A rewrite that returns
  // normally gives -1 and fails the check below.
  const int code =
      ExitCodeOf(fake, [&] { door::RewriteDoorInfoFile(door, "20", 1800, nullptr); }).value_or(-1);
  EXPECT_GT(code, 0);
  ASSERT_FALSE(fake.notices.empty());
  EXPECT_EQ(fake.notices.back(), "Fatal file error " + std::to_string(code));
}

TEST_F(DoorInfoFileTest, NameAndLevelNeverBreakOrEndTheFile) {
  board.Write("SFDOORS.DAT", DosLines(NumberedLines(39)));
  // A line end inside the name would move every later line down by one, and 0x1A is the DOS
  // end-of-file mark.
  door.session.CallerName = "JOHN\r\n\x1B[6n\tDOE\x1A\x7F";
  door::FindDoorInfoFile(door);
  door::ReadDoorInfoFile(door);
  // The literal is split because a hex escape takes all the hex digits that follow: unsplit, \x1A0
  // would be one escape and the 0 of the level would be lost.
  door::RewriteDoorInfoFile(door, "2\x1A" "0\r\n", 1800, nullptr);
  const std::string written = board.Read("SFDOORS.DAT");
  for (char control : {'\x1A', '\x1B', '\t', '\x7F'})
    EXPECT_EQ(written.find(control), std::string::npos) << int{control};
  door::ReadDoorInfoFile(door);
  EXPECT_EQ(door.doorInfo.Lines[2], "JOHN[6nDOE");
  EXPECT_EQ(door.doorInfo.Lines[11], "20");
  EXPECT_EQ(door.doorInfo.Lines[39], "line 39");
}

}  // namespace
