/*
 * Runs the sysop's drop to a command interpreter against a fake host, whose onShell callback takes
 * the interpreter's place. The fixture opens a port and draws a known screen first, so the tests
 * can compare the local rows with the bytes sent to the caller. A callback may leave or delete the
 * current directory, and the door must then return to it or end.
 */
#include "door/runtime/dos_shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "door/runtime/chat.h"
#include "door/runtime/door_context.h"
#include "door/runtime/local_keys.h"
#include "door/runtime/serial_port.h"
#include "support/exit_code.h"
#include "support/fake_host.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FakeHost;

class DosShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    door.session.BaudRate = 9600;
    door.session.ComPort = 2;
    door::PortOpen(door, 2);
    host::TextScreen& screen = fake.Screen();
    screen.SetWindow(1, 1, 80, 23);
    screen.SetAttribute(0x0B);
    screen.Write("DOOR SCREEN");
  }
  // Declared first, so the directory is current before the host and the door are built and is
  // destroyed after both.
  testing_support::ScratchDirectory scratch{testing_support::ScratchDirectory::kAsCurrent};
  FakeHost fake;
  door::DoorContext door{fake};
};

TEST_F(DosShellTest, RunsTheInterpreterAndRepaintsTheCallersScreen) {
  std::string localDuringShell;
  fake.onShell = [&] {
    localDuringShell = fake.Row(1);
    fs::current_path("/");  // the sysop wanders off
    return true;
  };
  door::DoorShell(door);
  EXPECT_EQ(fake.shellRuns, 1);
  EXPECT_EQ(localDuringShell.substr(0, 36), "Type EXIT to return to the door.....");
  EXPECT_EQ(fs::current_path(), scratch.Path());
  const std::string& sent = fake.line.sent;
  EXPECT_NE(sent.find("Your sysop has dropped to DOS....."), std::string::npos);
  EXPECT_EQ(sent.find("Type EXIT"), std::string::npos) << "the shell notice is local only";
  // The last clear-and-home sequence starts the repaint. It is 7 bytes long; the 23 compared after
  // it are a 12-byte colour sequence, attribute 0x0B as bold cyan on black, and the 11 characters
  // of the text.
  const size_t repaint = sent.rfind("\x1b[2J\x1b[H");
  ASSERT_NE(repaint, std::string::npos);
  EXPECT_EQ(sent.substr(repaint + 7, 23), "\x1b[0;1;36;40mDOOR SCREEN");
  EXPECT_EQ(fake.Row(1).substr(0, 11), "DOOR SCREEN");
  EXPECT_EQ(fake.Screen().CursorColumn(), 12);
  EXPECT_EQ(fake.Screen().Attribute(), 0x0B);
}

TEST_F(DosShellTest, AMissingInterpreterIsNotReported) {
  fake.onShell = [] { return false; };
  door::DoorShell(door);
  EXPECT_EQ(fake.Row(1).substr(0, 11), "DOOR SCREEN");
}

TEST_F(DosShellTest, EndsWithCodeThreeWhenItsDirectoryIsGone) {
  fake.onShell = [&] {
    fs::current_path("/");
    fs::remove_all(scratch.Path());
    return true;
  };
  EXPECT_EQ(ExitCodeOf(fake, [&] { door::DoorShell(door); }), 3)
      << "the door went on without its directory";
  // Like every fatal file error: a notice with the number for the sysop,
  // nothing more for the caller.
  ASSERT_EQ(fake.notices.size(), 1u);
  EXPECT_NE(fake.notices[0].find('3'), std::string::npos) << fake.notices[0];
  EXPECT_EQ(fake.line.sent.find(fake.notices[0]), std::string::npos);
}

TEST_F(DosShellTest, AltDWorksInChatAndF10DoesNothingThere) {
  // The keys are queued before the chat starts; the Escape at the end is what lets DoorChat
  // return.
  fake.TypeScan(door::kScanF10);  // ignored: already chatting
  fake.TypeScan(door::kScanAltD);
  fake.TypeKeys("x\x1b");
  door::DoorChat(door);
  EXPECT_EQ(fake.shellRuns, 1);
  EXPECT_FALSE(door.runtime.InChat);
}

}  // namespace
