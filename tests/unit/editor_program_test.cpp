// tmarkcfg from start to end on the fake host: banner, the silent
// "PHONE.DAT", the missing "TMARK.CFG", the menu, "GoodBye", fatal errors.

#include "editor/editor_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "editor_test_fixture.h"
#include "support/exit_code.h"

namespace {

using editor_testing::PhoneRecord;
using editor_testing::ReadFileBytes;
using editor_testing::WindowText;
using editor_testing::WriteFileBytes;

const std::string kMenu =
    "\n                      - [Configuration And Editor Menu] -\n\n"
    "[A] Add A Phone Number To Your Database\n"
    "[V] View Numbers In Your Database\n"
    "[D] Delete A Number From Your DataBase\n"
    "[E] Edit Your Config File\n\n"
    "Press Q Or Esc To Quit.\n\n"
    "[ ] Select - A V D E Q Or Esc ?\n";

class EditorProgramTest : public editor_testing::EditorTest {
 protected:
};

TEST_F(EditorProgramTest, FirstStartCreatesThePhoneFileAndRunsTheWizard) {
  fake.TypeKeys(" ");                                  // the not-found message
  fake.TypeKeys("c:\\bbs\rboard\rsysop\ra20\r30\ry");  // the wizard
  fake.TypeKeys(" q");                                 // its closing message, quit
  EXPECT_EQ(editor::RunEditor(fake), 0);

  EXPECT_EQ(ReadFileBytes("PHONE.DAT"), PhoneRecord("000-000-0000"));
  EXPECT_EQ(ReadFileBytes("TMARK.CFG"), "SF\r\nC:\\BBS\r\nBOARD\r\nSYSOP\r\n0\r\n20\r\n30\r\n");
  EXPECT_EQ(windowAtKeyRead.front(),
            "\nTMARK.CFG Was Not Found, We Will Create It!\n\n\n<ENTER>\n");
  // The menu came only after the file was written.
  EXPECT_EQ(windowAtKeyRead.back(), kMenu);
  EXPECT_EQ(windowAtKeyRead[windowAtKeyRead.size() - 2].find("TMARK.CFG Was Written"),
            1u);
  EXPECT_EQ(WindowText(fake), "\nGoodBye\n");
}

TEST_F(EditorProgramTest, NotFoundMessageIsLightCyan) {
  EXPECT_THROW(editor::RunEditor(fake), testing_support::FakeHostStarved);
  EXPECT_EQ(fake.Text(1, 7, 9), "TMARK.CFG");
  EXPECT_EQ(fake.Screen().CellAt(1, 7).attribute, 0x0B);
  EXPECT_EQ(fake.Screen().CellAt(1, 10).attribute, 0x0F);  // "<ENTER>"
  EXPECT_EQ(fake.Text(1, 10, 7), "<ENTER>");
}

TEST_F(EditorProgramTest, BannerAndLayout) {
  WriteFileBytes("TMARK.CFG", "");
  fake.TypeKeys("\x1b");
  EXPECT_EQ(editor::RunEditor(fake), 0);

  const std::string margin(8, ' ');
  const std::string tail(9, ' ');
  EXPECT_EQ(fake.Row(1), margin + " \xD6" + std::string(59, '\xC4') + "\xB7 " + tail);
  EXPECT_EQ(fake.Row(2), margin + " \xBA" + std::string(4, ' ') + "   Tollmark Editor v1.0" +
                             std::string(32, ' ') + "\xBA " + tail);
  EXPECT_EQ(fake.Row(3), margin + " \xBA" + std::string(59, ' ') + "\xBA " + tail);
  EXPECT_EQ(fake.Row(4), fake.Row(3));
  EXPECT_EQ(fake.Row(5), margin + " \xD3" + std::string(59, '\xC4') + "\xBD " + tail);
  EXPECT_EQ(fake.Screen().CellAt(10, 1).attribute, 0x0F);
  EXPECT_EQ(fake.Screen().CellAt(18, 2).attribute, 0x0E);  // the "T" of the title
  EXPECT_EQ(fake.Screen().CellAt(10, 2).attribute, 0x0F);
  for (int row = 24; row <= 25; ++row) EXPECT_EQ(fake.Row(row), std::string(80, ' '));

  // "GoodBye" blinks in white; the colour left behind is light grey.
  EXPECT_EQ(WindowText(fake), "\nGoodBye\n");
  EXPECT_EQ(fake.Screen().CellAt(1, 7).attribute, 0x8F);
  EXPECT_EQ(fake.Screen().Attribute(), 0x07);
  EXPECT_EQ(fake.Screen().WindowTop(), 6);
  EXPECT_EQ(fake.Screen().WindowBottom(), 23);
}

TEST_F(EditorProgramTest, ExistingConfigGoesStraightToTheMenuAndStaysUntouched) {
  const std::string config = "sf\r\nwhatever\r\n";
  WriteFileBytes("TMARK.CFG", config);
  fake.TypeKeys("x7");
  fake.TypeScan(0x44);  // F10: its scan code is "D"
  fake.TypeScan(0x51);  // PgDn: its scan code is "Q"
  fake.TypeKeys("v q");
  EXPECT_EQ(editor::RunEditor(fake), 0);

  EXPECT_EQ(ReadFileBytes("TMARK.CFG"), config);
  const auto& seen = windowAtKeyRead;
  ASSERT_EQ(seen.size(), 9u);
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(seen[i], kMenu) << "key read " << i;
  EXPECT_EQ(seen[7].substr(0, 12), "\nEntries: 1\n");
  EXPECT_EQ(seen[8], kMenu);
  EXPECT_EQ(fake.Screen().CursorRow(), 3);  // after "GoodBye"
}

TEST_F(EditorProgramTest, MenuCursorSitsBetweenTheBrackets) {
  WriteFileBytes("TMARK.CFG", "");
  EXPECT_THROW(editor::RunEditor(fake), testing_support::FakeHostStarved);
  EXPECT_EQ(fake.Screen().CursorColumn(), 2);
  EXPECT_EQ(fake.Screen().CursorRow(), 11);
  EXPECT_EQ(fake.Screen().CellAt(2, 9).attribute, 0x05);  // "A" of [A]
  EXPECT_EQ(fake.Screen().CellAt(1, 9).attribute, 0x02);  // "["
  EXPECT_EQ(fake.Screen().CellAt(4, 9).attribute, 0x0B);  // item text
}

TEST_F(EditorProgramTest, EditFromTheMenuReplacesTheConfig) {
  WriteFileBytes("TMARK.CFG", "old\r\n");
  fake.TypeKeys(
      "e"
      "p\rb\rs\rd5\r\ry"
      " "
      "Q");
  EXPECT_EQ(editor::RunEditor(fake), 0);
  EXPECT_EQ(ReadFileBytes("TMARK.CFG"), "SF\r\nP\r\nB\r\nS\r\n19200\r\n5\r\n\r\n");
}

TEST_F(EditorProgramTest, UnopenablePhoneFileIsAFatalFileErrorAndNotReplaced) {
  std::filesystem::create_directory("PHONE.DAT");
  const std::optional<int> code = ExitCodeOf(fake, [&] { editor::RunEditor(fake); });
  ASSERT_TRUE(code.has_value()) << "the editor ran on";
  EXPECT_NE(*code, 0);
  ASSERT_EQ(fake.notices.size(), 1u);
  EXPECT_NE(fake.notices[0].find(std::to_string(*code)), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory("PHONE.DAT"));
  EXPECT_FALSE(std::filesystem::exists("TMARK.CFG"));
}

// However the editor ends, what ended it stays on the screen for the sysop
// (and goes to the console for a sysop without one), the exit code says it,
// and the cursor waits below the picture for the shell's prompt.
struct EditorEnd {
  const char* name;
  bool phoneFileIsADirectory;
  bool configPresent;
  const char* keys;  // none left: the starved key read stands for any failure
  int code;
  int lastRow;       // the last row that shows anything
  std::string shown;  // that row's text, trailing blanks cut
  bool notice;       // also a console notice
};

const EditorEnd kEnds[] = {
    {"GoodBye", false, true, "q", 0, 7, "GoodBye", false},
    {"RunTimeError", false, false, "", 1, 11,
     "Run-time error: the code waits for a key the script never types", true},
    {"FatalFileError", true, false, "", 5, 7, "Fatal file error 5", true},
};

class EditorEndTest : public editor_testing::EditorTest,
                      public ::testing::WithParamInterface<EditorEnd> {};

TEST_P(EditorEndTest, LeavesItsReasonOnTheScreenAndTheCursorBelowIt) {
  const EditorEnd& end = GetParam();
  if (end.phoneFileIsADirectory) std::filesystem::create_directory("PHONE.DAT");
  if (end.configPresent) WriteFileBytes("TMARK.CFG", "SF\r\n");
  fake.TypeKeys(end.keys);

  EXPECT_EQ(editor::RunEditorToItsEnd(fake), end.code);

  std::string row = fake.Row(end.lastRow);
  row.erase(row.find_last_not_of(' ') + 1);
  EXPECT_EQ(row, end.shown);
  for (int below = end.lastRow + 1; below <= 25; ++below)
    EXPECT_EQ(fake.Row(below), std::string(80, ' ')) << "row " << below;
  EXPECT_EQ(fake.Screen().CursorRow(), end.lastRow + 1);
  EXPECT_EQ(fake.Screen().CursorColumn(), 1);
  EXPECT_EQ(fake.notices, end.notice ? std::vector<std::string>{end.shown} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Ends, EditorEndTest, ::testing::ValuesIn(kEnds),
                         [](const ::testing::TestParamInfo<EditorEnd>& info) { return info.param.name; });

}  // namespace
