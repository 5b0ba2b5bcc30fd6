#include "door/runtime/hang_up.h"

#include <gtest/gtest.h>

#include <vector>

#include "door/runtime/door_context.h"
#include "door/runtime/door_output.h"
#include "door/runtime/serial_port.h"
#include "unit/door_runtime_fixture.h"

namespace {

using door_test::DoorRuntimeTest;
using door_test::TicksInMilliseconds;

class ModemCommandTest : public DoorRuntimeTest {
 protected:
  void SetUp() override {
    DoorRuntimeTest::SetUp();
    GoRemote(2400);
  }
};

TEST_F(ModemCommandTest, PausesAndControlCharacters) {
  door::ModemCommand(door, "~A^M");
  EXPECT_EQ(fake.line.sent, "A\r");
  EXPECT_EQ(fake.line.sendTimes, (std::vector<int64_t>{550, 600}));
  EXPECT_EQ(fake.NowMilliseconds(), 650);
}

TEST_F(ModemCommandTest, ALoneCaretAtTheEndSendsNothingButStillPauses) {
  door::ModemCommand(door, "AB^");
  EXPECT_EQ(fake.line.sent, "AB");
  EXPECT_EQ(fake.NowMilliseconds(), 150);
}

class HangUpTest : public DoorRuntimeTest {
 protected:
  void SetUp() override {
    DoorRuntimeTest::SetUp();
    GoRemote(2400);
    fake.line.sent.clear();
    fake.line.sendTimes.clear();
    fake.line.dtrChanges.clear();
  }
};

TEST_F(HangUpTest, LocalModeDoesNothing) {
  door.session.BaudRate = 0;
  door::DoorHangUp(door);
  EXPECT_TRUE(fake.line.dtrChanges.empty());
  EXPECT_EQ(fake.NowMilliseconds(), 0);
}

TEST_F(HangUpTest, AModemThatDropsTheCarrierOnDtrGetsNoCommand) {
  fake.line.onDtr = [](testing_support::FakeLine& line, bool dtrOn) {
    if (!dtrOn) line.carrier = false;
  };
  door::DoorHangUp(door);
  ASSERT_EQ(fake.line.dtrChanges.size(), 2u);
  EXPECT_FALSE(fake.line.dtrChanges[0].second);
  EXPECT_TRUE(fake.line.dtrChanges[1].second);
  EXPECT_EQ(fake.line.sent, "");
  EXPECT_LT(fake.NowMilliseconds(), 100);
}

TEST_F(HangUpTest, WhatWasWrittenBeforeIsOnTheLineBeforeDtrDrops) {
  // A UART has sent every character before the door drops DTR; a line that
  // holds output back must hand it over first, or the goodbye is lost.
  int flushesWhenDtrDropped = -1;
  const int flushesBefore = fake.line.flushes;
  fake.line.onDtr = [&](testing_support::FakeLine& line, bool dtrOn) {
    if (!dtrOn) {
      flushesWhenDtrDropped = line.flushes;
      line.carrier = false;
    }
  };
  door::DoorWrite(door, "Goodbye");
  door::DoorHangUp(door);
  EXPECT_EQ(fake.line.sent, "Goodbye");
  EXPECT_GT(flushesWhenDtrDropped, flushesBefore);
}

TEST_F(HangUpTest, AModemThatIgnoresDtrIsToldToHangUp) {
  door::DoorHangUp(door);
  ASSERT_EQ(fake.line.dtrChanges.size(), 2u);
  const int64_t dtrOff = fake.line.dtrChanges[0].first;
  const int64_t dtrOn = fake.line.dtrChanges[1].first;
  // DTR stays off for 180 tick changes (about 9.9 s).
  EXPECT_GE(dtrOn - dtrOff, TicksInMilliseconds(179));
  EXPECT_LE(dtrOn - dtrOff, TicksInMilliseconds(180) + 20);

  EXPECT_EQ(fake.line.sent, "+++ATH0\r");
  // 1.65 s of silence, +++ with 50 ms after each, 1.65 s more, ATH0 CR.
  const std::vector<int64_t> expected = {1650, 1700, 1750, 3450, 3500, 3550, 3600, 3650};
  ASSERT_EQ(fake.line.sendTimes.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(fake.line.sendTimes[i] - dtrOn, expected[i]) << i;

  // Then 180 more tick changes, counted from the tick noted before the first
  // wait, so the command's time counts as one change.
  const int64_t commandEnd = dtrOn + 3700;
  EXPECT_GE(fake.NowMilliseconds() - commandEnd, TicksInMilliseconds(178));
  EXPECT_LE(fake.NowMilliseconds() - commandEnd, TicksInMilliseconds(179) + 20);
}

TEST_F(HangUpTest, TheLastWaitEndsWhenTheCommandHangsUp) {
  fake.line.onDtr = [this](testing_support::FakeLine& line, bool dtrOn) {
    if (dtrOn) line.carrierDropsAt = fake.NowMilliseconds() + 4000;
  };
  door::DoorHangUp(door);
  EXPECT_EQ(fake.line.sent, "+++ATH0\r");
  EXPECT_LT(fake.NowMilliseconds() - fake.line.dtrChanges[1].first, 4100);
}

}  // namespace
