/*
 * Checks the lines the door adds to TMARK.LOG by calling the log functions directly and comparing
 * the whole file byte for byte. The fixture signs a caller on to a door over a fake host in a
 * scratch directory. Each line draws on three sources: the date from the host's clock, the name
 * from the session, and the level from the argument, so a test sets these first, logs, and then
 * reads the file back.
 */
#include "door/validation/validation_log.h"

#include <gtest/gtest.h>

#include "validation_board.h"

namespace {

using namespace validation_testing;

class ValidationLogTest : public ::testing::Test {
 protected:
  void SetUp() override { SignOn(door); }
  ScratchDirectory board{ScratchDirectory::kAsCurrent};
  testing_support::FakeHost fake;
  door::ValidationContext door{fake};
};

TEST(DateStampTest, MonthDayAndTwoDigitYear) {
  const struct {
    host::CalendarDate date;
    const char* stamp;
  } cases[] = {
      {{1996, 3, 7}, "03-07-96"},   {{1999, 12, 31}, "12-31-99"}, {{2000, 1, 1}, "01-01-00"},
      {{2024, 11, 30}, "11-30-24"}, {{2009, 10, 9}, "10-09-09"},
  };
  for (const auto& c : cases) EXPECT_EQ(door::DateStampOf(c.date), c.stamp);
}

TEST_F(ValidationLogTest, WorkedExampleCreatesTheLogWithOneLine) {
  ASSERT_FALSE(board.Has("TMARK.LOG"));
  door::LogValidated(door, "20");
  EXPECT_EQ(board.Read("TMARK.LOG"), "\xFE 03-07-96 JOHN DOE Validated=Yes NewSec=20 \r\n");
}

TEST_F(ValidationLogTest, LinesAreAddedAfterTheExistingOnes) {
  // The last line has no ending, and the expected text shows that none is supplied: the new entry
  // follows `partial` directly.
  board.Write("TMARK.LOG", "\xFE 01-02-96 OLD CALLER Validated=No \r\npartial");
  door.session.CallerName = "CHER";
  door::LogNotValidated(door);
  door::LogValidated(door, "");
  EXPECT_EQ(board.Read("TMARK.LOG"),
            "\xFE 01-02-96 OLD CALLER Validated=No \r\npartial"
            "\xFE 03-07-96 CHER Validated=No \r\n"
            "\xFE 03-07-96 CHER Validated=Yes NewSec= \r\n");
}

TEST_F(ValidationLogTest, ExistingLogUnderAnotherSpellingIsAppendedTo) {
  board.Write("tmark.log", "old\r\n");
  door::LogNotValidated(door);
  EXPECT_EQ(board.Entries(), std::set<std::string>{"tmark.log"});
  EXPECT_EQ(board.Read("tmark.log"), "old\r\n\xFE 03-07-96 JOHN DOE Validated=No \r\n");
}

TEST_F(ValidationLogTest, DateIsReadAtEachLineAcrossMidnight) {
  fake.SetDate(1999, 12, 31);
  fake.SetTime(23, 59, 59);
  door::LogNotValidated(door);
  fake.Advance(2000);
  // The date is set after the clock has moved on, so a date kept from the first call would show up
  // as a second 12-31-99.
  fake.SetDate(2000, 1, 1);
  door::LogNotValidated(door);
  EXPECT_EQ(board.Read("TMARK.LOG"),
            "\xFE 12-31-99 JOHN DOE Validated=No \r\n"
            "\xFE 01-01-00 JOHN DOE Validated=No \r\n");
}

TEST_F(ValidationLogTest, NameAndLevelCannotSplitTheLine) {
  // Carriage return, line feed and the DOS end-of-file mark 1Ah are dropped, while FEh stays as a
  // graphic. The level `9\r\n9` thus becomes 99, and the forged entry remains inside the one line.
  door.session.CallerName = "EVIL\r\n\xFE 01-01-96 FAKE Validated=Yes \x1A";
  door::LogValidated(door, "9\r\n9");
  EXPECT_EQ(board.Read("TMARK.LOG"),
            "\xFE 03-07-96 EVIL\xFE 01-01-96 FAKE Validated=Yes  Validated=Yes NewSec=99 \r\n");
}

TEST_F(ValidationLogTest, NoControlCharacterOfTheNameOrLevelReachesTheLog) {
  // `cat TMARK.LOG` must not set the sysop's window title, ask the terminal
  // for a reply, or move its cursor.
  const struct {
    const char* what;
    // A name with a NUL inside needs its length given (8 bytes here), or the string would end at
    // the C.
    std::string name, level, logged;
  } cases[] = {
      {"window title", "JANE\x1B]0;owned\x07 DOE", "2\x1B[1m0",
       "\xFE 03-07-96 JANE]0;owned DOE Validated=Yes NewSec=2[1m0 \r\n"},
      {"cursor report", "\x1B[6nBOB", "20", "\xFE 03-07-96 [6nBOB Validated=Yes NewSec=20 \r\n"},
      {"tab, backspace, NUL, delete", std::string("A\tB\bC\0D\x7F", 8), "2\x7F" "0",
       "\xFE 03-07-96 ABCD Validated=Yes NewSec=20 \r\n"},
      {"the PC's own graphics stay", "\xB0\xDB CAT", "20",
       "\xFE 03-07-96 \xB0\xDB CAT Validated=Yes NewSec=20 \r\n"},
  };
  for (const auto& c : cases) {
    // Entries are appended, so without this each case would also read those of the cases before
    // it.
    std::filesystem::remove(board.Path() / "TMARK.LOG");
    door.session.CallerName = c.name;
    door::LogValidated(door, c.level);
    EXPECT_EQ(board.Read("TMARK.LOG"), c.logged) << c.what;
  }
}

TEST_F(ValidationLogTest, LogThatCannotBeWrittenIsAFatalFileError) {
  // A directory of that name cannot be opened for writing, whatever rights the test runs with.
  std::filesystem::create_directory(board.Path() / "TMARK.LOG");
  // If the door does not exit at all, -1 fails the check for a positive code.
  const int code = ExitCodeOf(fake, [&] { door::LogNotValidated(door); }).value_or(-1);
  EXPECT_GT(code, 0);
  ASSERT_FALSE(fake.notices.empty());
  EXPECT_EQ(fake.notices.back(), "Fatal file error " + std::to_string(code));
}

}  // namespace
