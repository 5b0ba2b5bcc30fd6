/*
 * Drives DoorReadKey on a fake host whose clock counts virtual milliseconds, so waits of several
 * minutes can be checked to the exact instant. Keys, remote characters and a carrier drop are set
 * for a given time; then a call runs until it returns a key or ends the door, which ExitCodeOf
 * turns into a code. The first fixture covers the local keyboard, and the second derives from it
 * and adds a caller on the line. Redraws of the status line serve as the visible trace of the idle
 * clock.
 */
#include "door/runtime/door_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "door/runtime/door_context.h"
#include "door/runtime/local_keys.h"
#include "door/runtime/serial_port.h"
#include "unit/door_runtime_fixture.h"

namespace {

using door_test::DoorRuntimeTest;

class DoorReadKeyTest : public DoorRuntimeTest {
 protected:
  // Records the virtual times at which the status line was drawn: a mark put
  // into its "Time On" label before each pass is gone after a redraw.
  void WatchStatusRedraws() {
    // The mark goes in before the first pass, so the redraw at the very start of the wait is
    // caught too.
    ScribbleOnStatusLine();
    fake.beforeEachWait = [this] { NoteRedraw(); };
  }
  void NoteRedraw() {
    // A 'T' here means the label was painted over the mark since the last pass. The mark is then
    // put back, so one redraw is counted once.
    if (fake.Screen().CellAt(66, 24).character == 'T') redraws.push_back(fake.NowMilliseconds());
    ScribbleOnStatusLine();
  }
  void ScribbleOnStatusLine() { fake.Screen().PutCell(66, 24, host::Cell{'#', 0x70}); }

  bool PausedOneSecond() const {
    return std::find(fake.delays.begin(), fake.delays.end(), 1000u) != fake.delays.end();
  }

  // The rows of the door window holding the closing message (it ends with
  // a line end, so it sits one row above the cursor).
  std::string MessageRow() { return fake.Row(fake.Screen().CursorScreenRow() - 1); }

  std::vector<int64_t> redraws;
};

TEST_F(DoorReadKeyTest, IdleForThreeIntervalsEndsWithTheMessageAfterAPause) {
  WatchStatusRedraws();
  const auto code = ExitCodeOf(fake, [&] { door::DoorReadKey(door); });

  ASSERT_EQ(code, 0);
  // An interval spans 61 clock seconds, so three of them end at 3 x 61 = 183 seconds.
  EXPECT_EQ(redraws, (std::vector<int64_t>{0, 61000, 122000}));
  // The third interval redraws too, then the message and a second's pause.
  EXPECT_EQ(fake.Screen().CellAt(66, 24).character, 'T');
  EXPECT_EQ(fake.NowMilliseconds(), 183000 + 1000);
  EXPECT_EQ(MessageRow().substr(0, 32), "Keyboard input time has expired!");
  EXPECT_EQ(fake.Screen().CellAt(1, fake.Screen().CursorScreenRow() - 1).attribute, 0x0E);
  // One blank row sets the message off from what stands above it.
  EXPECT_EQ(fake.Row(fake.Screen().CursorScreenRow() - 2), std::string(80, ' '));
  EXPECT_TRUE(PausedOneSecond());
  // One blocking wait per pass, not a spin.
  EXPECT_LE(fake.waits, 200);
}

TEST_F(DoorReadKeyTest, TheChecksSeeEachNewSecondWhenTheWaitBeginsInsideASecond) {
  // The clock's second changes at whole seconds, whenever the wait began:
  // the idle intervals and the time limit end exactly there.
  struct Case {
    const char* what;
    int64_t beginAt;  // virtual milliseconds after 12:00:00
    int16_t timeLimit;
    std::vector<int64_t> redraws;
    int64_t endsAt;  // before the one-second pause
    const char* message;
  };
  // Begun at .500, the first interval lasts only 60.5 seconds, because it ends when the clock
  // reaches second 61. In the same way a limit of 1 minute ends at 60000, though the wait begun at
  // .700 has then lasted 59.3 seconds.
  const Case cases[] = {
      {"idle, begun at .500", 500, 60, {500, 61000, 122000}, 183000, "Keyboard input time has expired!"},
      {"idle, begun at .990", 990, 60, {990, 61000, 122000}, 183000, "Keyboard input time has expired!"},
      {"time up, begun at .700", 700, 1, {700}, 60000, "Sorry, your time has expired!"},
  };
  for (const Case& c : cases) {
    SetUp();
    // These lists would otherwise still hold the times and pauses of the case before.
    redraws.clear();
    fake.delays.clear();
    door.session.TimeLimit = c.timeLimit;
    const int64_t noon = fake.NowMilliseconds();  // the fake's clock reads 12:00:00
    fake.Advance(c.beginAt);
    WatchStatusRedraws();
    const auto code = ExitCodeOf(fake, [&] { door::DoorReadKey(door); });
    ASSERT_EQ(code, 0) << c.what;
    // The millisecond count need not be 0 when a case starts, so times are compared as distances
    // from noon.
    for (int64_t& at : redraws) at -= noon;
    EXPECT_EQ(redraws, c.redraws) << c.what;
    EXPECT_EQ(fake.NowMilliseconds() - noon, c.endsAt + 1000) << c.what;
    EXPECT_EQ(MessageRow().substr(0, std::string(c.message).size()), c.message) << c.what;
  }
}

TEST_F(DoorReadKeyTest, AKeyTypedDuringTheWaitIsReturnedWithoutAnEnd) {
  // 150 seconds lies past two idle intervals and inside the third, which would end the door at
  // 183.
  fake.TypeKeys("a", 150000);
  EXPECT_EQ(door::DoorReadKey(door), 'a');
  EXPECT_EQ(fake.NowMilliseconds(), 150000);
}

TEST_F(DoorReadKeyTest, AKeyAlreadyWaitingIsReturnedEvenWithTheTimeUsedUp) {
  door.session.TimeLimit = 0;
  fake.TypeKeys("x");
  EXPECT_EQ(door::DoorReadKey(door), 'x');
  // The key is taken before the time limit is looked at, and without a single wait.
  EXPECT_EQ(fake.waits, 0);
}

TEST_F(DoorReadKeyTest, TimeLimitTakenBelowTheMinutesUsedEndsAtTheNextPass) {
  door.session.TimeLimit = 10;
  // F6 takes 5 minutes off the limit of 10. The 8 minutes used are then more than the 5 allowed,
  // although 2 were left before the key.
  fake.Advance(8 * 60 * 1000);  // 8 minutes on
  fake.TypeScan(door::kScanF6);
  const auto code = ExitCodeOf(fake, [&] { door::DoorReadKey(door); });
  ASSERT_EQ(code, 0);
  EXPECT_EQ(door.session.TimeLimit, 5);
  EXPECT_EQ(MessageRow().substr(0, 29), "Sorry, your time has expired!");
  EXPECT_TRUE(PausedOneSecond());
}

TEST_F(DoorReadKeyTest, ASysopKeyStartsTheWaitOver) {
  WatchStatusRedraws();
  // The key falls into the second interval. If the count ran on, the door would end at 183 seconds
  // instead of 283.
  fake.TypeScan(door::kScanF7, 100000);
  const auto code = ExitCodeOf(fake, [&] { door::DoorReadKey(door); });
  ASSERT_EQ(code, 0);
  EXPECT_EQ(door.session.TimeLimit, 65);
  // The idle clock and count restart at the key: three more intervals.
  EXPECT_EQ(fake.NowMilliseconds(), 100000 + 183000 + 1000);
  EXPECT_EQ(MessageRow().substr(0, 32), "Keyboard input time has expired!");
}

TEST_F(DoorReadKeyTest, F7ShowsTheNewTimeLeftAtOnce) {
  door.session.TimeLimit = 60;
  // F7 raises the limit from 60 to 65 minutes. One whole minute is used up at 90 seconds, which
  // leaves the 64 expected below. The z follows 5 seconds later, too soon for an idle redraw to
  // refresh the line instead.
  fake.TypeScan(door::kScanF7, 90000);
  fake.TypeKeys("z", 95000);
  // Checked at the first pass after the key, before anything else redraws.
  std::string timeLeftAfterKey;
  fake.beforeEachWait = [&] {
    if (timeLeftAfterKey.empty() && fake.NowMilliseconds() > 90000)
      timeLeftAfterKey = fake.Text(66, 25, 14);
  };
  EXPECT_EQ(door::DoorReadKey(door), 'z');
  EXPECT_EQ(timeLeftAfterKey, "Time Left : 64");
}

TEST_F(DoorReadKeyTest, TheIdleClockAndTheTimeLeftSurviveMidnight) {
  // The first interval ends at 00:00:31, when the time of day is smaller than at the start.
  // Neither the idle count nor the minutes used may go wrong there: the end at 183 seconds is
  // within the limit of 5 minutes.
  fake.SetTime(23, 59, 30);
  door.session.StartHour = 23;
  door.session.StartMinute = 59;
  door.session.StartSecond = 30;
  door.session.TimeLimit = 5;
  WatchStatusRedraws();
  const auto code = ExitCodeOf(fake, [&] { door::DoorReadKey(door); });
  ASSERT_EQ(code, 0);
  EXPECT_EQ(redraws, (std::vector<int64_t>{0, 61000, 122000}));
  EXPECT_EQ(fake.NowMilliseconds(), 183000 + 1000);
  EXPECT_EQ(MessageRow().substr(0, 32), "Keyboard input time has expired!");
}

TEST_F(DoorReadKeyTest, LocalModeReadsOnlyTheKeyboard) {
  fake.TypeKeys("k", 5000);
  EXPECT_EQ(door::DoorReadKey(door), 'k');
  EXPECT_EQ(fake.openedPort, 0);
}

class RemoteReadKeyTest : public DoorReadKeyTest {
 protected:
  void SetUp() override {
    DoorReadKeyTest::SetUp();
    GoRemote(2400);
  }
};

TEST_F(RemoteReadKeyTest, ALocalKeyWinsOverAWaitingRemoteCharacter) {
  fake.line.Arrive("r");
  fake.TypeKeys("l");
  // One millisecond on, both characters are due, so the order of the two answers shows which
  // source is asked first, and that the remote one is kept for the next call.
  fake.Advance(1);
  EXPECT_EQ(door::DoorReadKey(door), 'l');
  EXPECT_EQ(door::DoorReadKey(door), 'r');
}

TEST_F(RemoteReadKeyTest, ACharacterFromTheCallerEndsTheWait) {
  fake.line.Arrive("c", 30000);
  EXPECT_EQ(door::DoorReadKey(door), 'c');
  EXPECT_EQ(fake.NowMilliseconds(), 30000);
}

TEST_F(RemoteReadKeyTest, CarrierAbsentWhenTheWaitBeginsEndsWithoutAPause) {
  fake.line.carrier = false;
  const auto code = ExitCodeOf(fake, [&] { door::DoorReadKey(door); });
  ASSERT_EQ(code, 0);
  // The message is sent to the line as well as shown on the screen, even with the carrier gone.
  EXPECT_NE(fake.line.sent.find("Loss of Carrier Detected!  Returning to BBS!"), std::string::npos);
  EXPECT_EQ(MessageRow().substr(0, 44), "Loss of Carrier Detected!  Returning to BBS!");
  EXPECT_FALSE(PausedOneSecond());
  EXPECT_EQ(fake.NowMilliseconds(), 0);
}

TEST_F(RemoteReadKeyTest, CarrierLostDuringAWaitEndsItWithinASecond) {
  fake.line.carrierDropsAt = 5000;
  fake.line.Arrive("a", 10000);
  const auto code = ExitCodeOf(fake, [&] { door::DoorReadKey(door); });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(MessageRow().substr(0, 44), "Loss of Carrier Detected!  Returning to BBS!");
  EXPECT_GE(fake.NowMilliseconds(), 5000);
  // The bound holds only if a long wait is broken up to look at the carrier at least once a
  // second. The character due at 10000 must not delay the end.
  EXPECT_LE(fake.NowMilliseconds(), 6000);
  EXPECT_FALSE(PausedOneSecond());
  EXPECT_EQ(fake.line.incoming.size(), 1u) << "the key after the hang-up was never read";
}

TEST_F(RemoteReadKeyTest, WhatTheDoorWroteReachesTheCallerBeforeItWaits) {
  door::PortSendChar(door, 'P');
  fake.line.Arrive("a", 3000);
  // Counted after PortSendChar, so only a flush during DoorReadKey can raise the number.
  const int flushesBefore = fake.line.flushes;
  EXPECT_EQ(door::DoorReadKey(door), 'a');
  EXPECT_GT(fake.line.flushes, flushesBefore);
}

}  // namespace
