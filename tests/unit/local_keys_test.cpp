/*
 * Queues keys on the fake host and reads them through door::ReadLocalKey. Ordinary keys come back
 * as their character codes, while sysop keys act on the door's session, status rows, chat or shell
 * and come back as 0. F9 does not return at all, so its test catches the program's exit.
 */
#include "door/runtime/local_keys.h"

#include <gtest/gtest.h>

#include "door/runtime/door_context.h"
#include "unit/door_runtime_fixture.h"

namespace {

using door_test::DoorRuntimeTest;

class LocalKeysTest : public DoorRuntimeTest {};

TEST_F(LocalKeysTest, OrdinaryKeysComeBackAsTheyAre) {
  fake.TypeKeys("a\r\b\x1B");
  EXPECT_EQ(door::ReadLocalKey(door), 'a');
  EXPECT_EQ(door::ReadLocalKey(door), 13);
  EXPECT_EQ(door::ReadLocalKey(door), 8);
  EXPECT_EQ(door::ReadLocalKey(door), 27);
}

// By five, stopping at the ends of the 16-bit range instead of wrapping.
TEST_F(LocalKeysTest, TimeKeysChangeTheLimitByFiveInSixteenBits) {
  struct Case {
    uint8_t scan;
    int16_t before;
    int16_t after;
  };
  // The exact fits sit next to the stops: -32763 - 5 is just -32768, while -32765 - 5 would be
  // -32770 and stops there. Zero is no limit, as 3 goes to -2.
  const Case cases[] = {
      {door::kScanF6, 60, 55},
      {door::kScanF7, 60, 65},
      {door::kScanF6, 3, -2},
      {door::kScanF6, -32768, -32768},
      {door::kScanF6, -32765, -32768},
      {door::kScanF6, -32763, -32768},
      {door::kScanF6, -32762, -32767},
      {door::kScanF7, 32765, 32767},
      {door::kScanF7, 32767, 32767},
      {door::kScanF7, 32762, 32767},
      {door::kScanF7, 32761, 32766},
      {0x3B, 60, 60},  // F1: no sysop key
      {0x48, 60, 60},  // Up
  };
  for (const Case& c : cases) {
    door.session.TimeLimit = c.before;
    fake.TypeScan(c.scan);
    // The scan code is printed as an int because a uint8_t would come out as a character.
    EXPECT_EQ(door::ReadLocalKey(door), 0) << int(c.scan);
    EXPECT_EQ(door.session.TimeLimit, c.after) << int(c.scan) << " from " << c.before;
  }
}

TEST_F(LocalKeysTest, TimeKeysRedrawTheTimeLeft) {
  fake.TypeScan(door::kScanF6);
  door::ReadLocalKey(door);
  EXPECT_EQ(fake.Text(66, 25, 14), "Time Left : 55");
}

TEST_F(LocalKeysTest, F9EndsTheProgramWithoutAMessage) {
  // Kept to show that the exit leaves the caller's window as it was, without a closing message.
  const std::string window = fake.Row(1);
  fake.TypeScan(door::kScanF9);
  EXPECT_EQ(ExitCodeOf(fake, [&] { door::ReadLocalKey(door); }), 0);
  EXPECT_EQ(fake.Row(1), window);
  EXPECT_EQ(fake.Screen().CursorRow(), 1);
}

TEST_F(LocalKeysTest, HomeSwitchesLayoutsAndClearsEachTime) {
  door.session.CallerName = "JOHN DOE";
  fake.TypeScan(door::kScanHome);
  EXPECT_EQ(door::ReadLocalKey(door), 0);
  EXPECT_TRUE(door.runtime.StatusHelp);
  EXPECT_EQ(fake.Text(2, 24, 19), "[F6] Take 5 Minutes");
  EXPECT_EQ(fake.Text(30, 24, 21), "[ALT]+[D] Drop To DOS");

  fake.TypeScan(door::kScanHome);
  EXPECT_EQ(door::ReadLocalKey(door), 0);
  EXPECT_FALSE(door.runtime.StatusHelp);
  EXPECT_EQ(fake.Text(2, 24, 9), "JOHN DOE ");
  EXPECT_EQ(fake.Text(30, 24, 9), std::string(9, ' '));  // no help text survives
  EXPECT_EQ(fake.Text(30, 25, 3), "   ");
}

TEST_F(LocalKeysTest, ChatAndShellKeysReturnZero) {
  fake.TypeScan(door::kScanF10);
  // Queued before the read because ReadLocalKey stays inside the chat until it gets the Esc.
  fake.TypeKeys("\x1b");  // ends the chat F10 opens
  EXPECT_EQ(door::ReadLocalKey(door), 0);
  EXPECT_FALSE(door.runtime.InChat);
  EXPECT_FALSE(fake.KeyPressed()) << "the chat took the Esc";
  // Set by hand to stand for an open chat. F10 must then do nothing, which leaves the Esc in the
  // queue.
  door.runtime.InChat = true;
  fake.TypeScan(door::kScanF10);
  fake.TypeKeys("\x1b");
  EXPECT_EQ(door::ReadLocalKey(door), 0);
  EXPECT_TRUE(fake.KeyPressed()) << "F10 while chatting opened another chat";
  // Takes the leftover Esc out, or the next read would return it instead of reaching Alt+D.
  EXPECT_EQ(fake.ReadKey(), 27);
  fake.TypeScan(door::kScanAltD);
  EXPECT_EQ(door::ReadLocalKey(door), 0);
  EXPECT_EQ(fake.shellRuns, 1);
}

}  // namespace
