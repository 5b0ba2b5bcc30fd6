#include "door/runtime/file_display.h"

#include <gtest/gtest.h>

#include <vector>

#include "door/runtime/door_context.h"
#include "door/runtime/door_output.h"
#include "door/runtime/serial_port.h"
#include "host/clock.h"
#include "unit/door_files_fixture.h"
#include "unit/door_runtime_fixture.h"

namespace {

using door_test::DoorRuntimeTest;

// Milliseconds that `ticks` changes of the timer tick take on the fake clock.
int64_t TicksInMilliseconds(int ticks) { return static_cast<int64_t>(ticks * 1000 / host::kTicksPerSecond); }

class ShowFileTest : public DoorRuntimeTest {
 protected:
  door_test::TempDirectory dir;
};

TEST_F(ShowFileTest, ShowsEveryLineWithoutStopping) {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\r\n";
  door::DoorShowFile(door, dir.Write("Long.Dat", text));
  // 30 lines through a 23-row window: the last ones are on screen.
  EXPECT_EQ(fake.Row(22).substr(0, 7), "line 30");
  EXPECT_EQ(fake.Row(1).substr(0, 7), "line 9 ");
  EXPECT_EQ(fake.Screen().CursorRow(), 23);
}

TEST_F(ShowFileTest, LinesFollowTheTextFileRules) {
  door::DoorShowFile(door, dir.Write("Rules.Dat", "one\r\ntwo\rthree\x1A" "after the end\r\n"));
  EXPECT_EQ(fake.Row(1).substr(0, 4), "one ");
  EXPECT_EQ(fake.Row(2).substr(0, 4), "two ");
  EXPECT_EQ(fake.Row(3).substr(0, 6), "three ");
  EXPECT_EQ(fake.Row(4), std::string(80, ' '));
  EXPECT_EQ(fake.Screen().CursorRow(), 4);
}

TEST_F(ShowFileTest, AnEmptyFileShowsOneEmptyLine) {
  door::DoorShowFile(door, dir.Write("Empty.Dat", ""));
  EXPECT_EQ(fake.Screen().CursorRow(), 2);
  EXPECT_EQ(fake.Row(1), std::string(80, ' '));
}

TEST_F(ShowFileTest, AMissingFileShowsNothing) {
  GoRemote(2400);
  door::DoorShowFile(door, dir.File("Missing.Dat"));
  door::DoorShowFile(door, dir.path());  // a directory is no file to show
  door::DoorShowFile(door, "");
  EXPECT_EQ(fake.Screen().CursorRow(), 1);
  EXPECT_EQ(fake.Screen().CursorColumn(), 1);
  EXPECT_EQ(fake.line.sent, "");
}

TEST_F(ShowFileTest, ARemoteCallerGetsEachLineWithItsLineEnd) {
  GoRemote(2400);
  door.session.AnsiMode = false;
  door::DoorShowFile(door, dir.Write("Valid.Dat", "Welcome\r\naboard\r\n"));
  EXPECT_EQ(fake.line.sent, "Welcome\r\naboard\r\n");
}

TEST_F(ShowFileTest, AReadErrorAfterTheOpenIsAFatalFileError) {
  // Opening works, reading at its start fails.
  const auto code = ExitCodeOf(fake, [&] { door::DoorShowFile(door, "/proc/self/mem"); });
  ASSERT_TRUE(code.has_value());
  EXPECT_NE(*code, 0);
  ASSERT_FALSE(fake.notices.empty());
  EXPECT_NE(fake.notices.back().find(std::to_string(*code)), std::string::npos);
}

class DetectAnsiTest : public DoorRuntimeTest {};

TEST_F(DetectAnsiTest, LocalModeIsAnsiWithoutAProbe) {
  EXPECT_TRUE(door::DoorDetectAnsi(door));
  EXPECT_EQ(fake.NowMilliseconds(), 0);
  EXPECT_EQ(fake.Screen().CursorColumn(), 1);
  EXPECT_EQ(fake.Row(1), std::string(80, ' '));
}

TEST_F(DetectAnsiTest, SlowCallersGetSixSecondsAndOthersThree) {
  struct Case {
    int32_t baudRate;
    int ticks;
  };
  GoRemote(1200);
  for (const Case c : {Case{1200, 108}, Case{2300, 108}, Case{2400, 54}, Case{38400, 54}}) {
    door.session.BaudRate = c.baudRate;
    fake.line.sent.clear();
    const int64_t start = fake.NowMilliseconds();
    EXPECT_FALSE(door::DoorDetectAnsi(door)) << c.baudRate;
    EXPECT_EQ(fake.line.sent, "\x1B[6n\b \b\b \b\b \b\b \b") << c.baudRate;
    // The count runs out at its last tick change, seen within one short sleep.
    const int64_t waited = fake.NowMilliseconds() - start;
    EXPECT_GE(waited, TicksInMilliseconds(c.ticks - 1)) << c.baudRate;
    EXPECT_LE(waited, TicksInMilliseconds(c.ticks) + 20) << c.baudRate;
  }
}

TEST_F(DetectAnsiTest, AnAnswerStartingWithEscapeIsReadToTheEnd) {
  GoRemote(2400);
  fake.line.Arrive("stale", 0);
  fake.Advance(1);
  fake.line.Arrive("\x1B[12;40R", 400);
  EXPECT_TRUE(door::DoorDetectAnsi(door));
  EXPECT_FALSE(door::PortCharWaiting(door));
  // Drained with one-second waits: done one second after the last byte.
  EXPECT_GE(fake.NowMilliseconds(), 400 + TicksInMilliseconds(17));
  EXPECT_LE(fake.NowMilliseconds(), 400 + TicksInMilliseconds(18) + 20);
}

TEST_F(DetectAnsiTest, AnAnswerStartingWithAnotherCharacterLeavesTheRestInTheRing) {
  GoRemote(2400);
  fake.line.Arrive("xy", 200);
  EXPECT_FALSE(door::DoorDetectAnsi(door));
  ASSERT_TRUE(door::PortCharWaiting(door));
  EXPECT_EQ(door::PortReadChar(door), 'y');
  EXPECT_FALSE(door::PortCharWaiting(door));
}

TEST_F(DetectAnsiTest, CarrierLostWhileWaitingEndsSilently) {
  GoRemote(2400);
  fake.line.carrierDropsAt = 1000;
  EXPECT_EQ(ExitCodeOf(fake, [&] { door::DoorDetectAnsi(door); }), 0);
  EXPECT_EQ(fake.line.sent, "\x1B[6n\b \b\b \b\b \b\b \b");
}

TEST_F(DetectAnsiTest, WaitCharDoesNotSpinWhileALocalKeyWaits) {
  GoRemote(2400);
  fake.TypeKeys("k");
  EXPECT_EQ(door::WaitChar(door, 1), -1);
  EXPECT_GE(fake.NowMilliseconds(), TicksInMilliseconds(17));
}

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
