/*
 * Checks on a fake line and clock how the door decides whether the caller's terminal knows ANSI. A
 * remote test opens the line, schedules the caller's bytes or a loss of carrier, runs the
 * detection and then looks at the result, the bytes sent and the time used. Scheduling has to come
 * first, because the whole wait runs inside the one call.
 */
#include "door/runtime/ansi_detection.h"

#include <gtest/gtest.h>

#include "door/runtime/door_context.h"
#include "door/runtime/door_output.h"
#include "door/runtime/serial_port.h"
#include "door/runtime/wait_char.h"
#include "unit/door_runtime_fixture.h"

namespace {

using door_test::DoorRuntimeTest;
using door_test::TicksInMilliseconds;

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
    // The probe is four bytes long, and four rub-outs follow it, one for each byte.
    EXPECT_EQ(fake.line.sent, "\x1B[6n\b \b\b \b\b \b\b \b") << c.baudRate;
    // The count runs out at its last tick change, seen within one short sleep.
    const int64_t waited = fake.NowMilliseconds() - start;
    // The call may start in the middle of a tick, so the first tick change can come early and the
    // wait be up to one tick short.
    EXPECT_GE(waited, TicksInMilliseconds(c.ticks - 1)) << c.baudRate;
    EXPECT_LE(waited, TicksInMilliseconds(c.ticks) + 20) << c.baudRate;
  }
}

TEST_F(DetectAnsiTest, AnAnswerStartingWithEscapeIsReadToTheEnd) {
  GoRemote(2400);
  fake.line.Arrive("stale", 0);
  // Lets "stale" come in before detection starts. If it were not discarded, its 's' would be taken
  // as the start of the answer and the result would be false.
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
  // The rub-outs are expected in full although the carrier drops after one second, well inside the
  // 54-tick wait.
  EXPECT_EQ(fake.line.sent, "\x1B[6n\b \b\b \b\b \b\b \b");
}

TEST_F(DetectAnsiTest, WaitCharDoesNotSpinWhileALocalKeyWaits) {
  GoRemote(2400);
  fake.TypeKeys("k");
  // A sysop's key is no answer from the caller, so the result is still -1 and the clock must have
  // moved on by almost the full second.
  EXPECT_EQ(door::WaitChar(door, 1), -1);
  EXPECT_GE(fake.NowMilliseconds(), TicksInMilliseconds(17));
}

}  // namespace
