/*
 * Checks how a text file is shown to a caller, both on the local screen and in the bytes sent down
 * the line. Show opens the file and, if that worked, hands it to DoorShowFile, so a failed open
 * must leave no trace while a failed read must end the door. The files come from a scratch
 * directory, and the door and its fake host come from the shared fixture.
 */
#include "door/runtime/file_display.h"

#include <gtest/gtest.h>

#include "door/runtime/door_context.h"
#include "door/runtime/serial_port.h"
#include "support/scratch_directory.h"
#include "unit/door_runtime_fixture.h"

namespace {

using door_test::DoorRuntimeTest;

class ShowFileTest : public DoorRuntimeTest {
 protected:
  // Shows the file as the door's display pages do: when it opens.
  void Show(const std::string& fileName) {
    // A null pointer means there is nothing to show. The file stays open until the whole statement
    // ends.
    if (std::unique_ptr<host::File> file = door::OpenDisplayFile(door, fileName))
      door::DoorShowFile(door, *file);
  }
  testing_support::ScratchDirectory dir;
};

TEST_F(ShowFileTest, ShowsEveryLineWithoutStopping) {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\r\n";
  Show(dir.Write("Long.Dat", text));
  // 30 lines through a 23-row window: the last ones are on screen.
  EXPECT_EQ(fake.Row(22).substr(0, 7), "line 30");
  EXPECT_EQ(fake.Row(1).substr(0, 7), "line 9 ");
  EXPECT_EQ(fake.Screen().CursorRow(), 23);
}

TEST_F(ShowFileTest, LinesFollowTheTextFileRules) {
  // A lone CR ends a line too, and 0x1A ends the text. The literal is split because the "a" of
  // "after" would otherwise be read as another hex digit.
  Show(dir.Write("Rules.Dat", "one\r\ntwo\rthree\x1A" "after the end\r\n"));
  EXPECT_EQ(fake.Row(1).substr(0, 4), "one ");
  EXPECT_EQ(fake.Row(2).substr(0, 4), "two ");
  EXPECT_EQ(fake.Row(3).substr(0, 6), "three ");
  EXPECT_EQ(fake.Row(4), std::string(80, ' '));
  EXPECT_EQ(fake.Screen().CursorRow(), 4);
}

TEST_F(ShowFileTest, AnEmptyFileShowsOneEmptyLine) {
  Show(dir.Write("Empty.Dat", ""));
  EXPECT_EQ(fake.Screen().CursorRow(), 2);
  EXPECT_EQ(fake.Row(1), std::string(80, ' '));
}

TEST_F(ShowFileTest, AMissingFileShowsNothing) {
  // With a caller on the line, the empty check of the sent bytes below means something.
  GoRemote(2400);
  Show(dir.File("Missing.Dat"));
  Show(dir.Path().string());  // a directory is no file to show
  EXPECT_EQ(door::OpenDisplayFile(door, ""), nullptr);
  EXPECT_EQ(fake.Screen().CursorRow(), 1);
  EXPECT_EQ(fake.Screen().CursorColumn(), 1);
  EXPECT_EQ(fake.line.sent, "");
}

TEST_F(ShowFileTest, ARemoteCallerGetsEachLineWithItsLineEnd) {
  GoRemote(2400);
  door.session.AnsiMode = false;
  Show(dir.Write("Valid.Dat", "Welcome\r\naboard\r\n"));
  EXPECT_EQ(fake.line.sent, "Welcome\r\naboard\r\n");
}

TEST_F(ShowFileTest, AReadErrorAfterTheOpenIsAFatalFileError) {
  // Opening works, reading at its start fails.
  const auto code = ExitCodeOf(fake, [&] { Show("/proc/self/mem"); });
  // Stops here if the door ran on, since the code is dereferenced next.
  ASSERT_TRUE(code.has_value());
  EXPECT_NE(*code, 0);
  ASSERT_FALSE(fake.notices.empty());
  EXPECT_NE(fake.notices.back().find(std::to_string(*code)), std::string::npos);
}

}  // namespace
