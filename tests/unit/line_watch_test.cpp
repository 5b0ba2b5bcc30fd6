// Every wait of the door watches the caller's line, on the fake host's
// virtual clock: a hang-up ends the door within a second wherever it waits,
// and the waits of the port driver for the line (CTS, the caller's XON,
// room to send) end with the time limit and the idle time-out like a key
// wait, with the sysop's keys read meanwhile.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "door/runtime/chat.h"
#include "door/runtime/door_context.h"
#include "door/runtime/door_input.h"
#include "door/runtime/door_output.h"
#include "door/runtime/local_keys.h"
#include "door/runtime/serial_port.h"
#include "door/validation/validation.h"
#include "unit/door_runtime_fixture.h"

namespace {

using door_test::DoorRuntimeTest;
using testing_support::ExitCodeOf;

constexpr char kCarrierLost[] = "Loss of Carrier Detected!  Returning to BBS!";
constexpr char kIdle[] = "Keyboard input time has expired!";
constexpr char kTimeUp[] = "Sorry, your time has expired!";

class LineWatchTest : public DoorRuntimeTest {
 protected:
  void SetUp() override {
    DoorRuntimeTest::SetUp();
    GoRemote(38400);
    door.port.watchWhileWaiting = door::WatchSendWait;  // as DoorStart installs it
  }
  // The closing message sits one row above the cursor (it ends with a line end).
  std::string MessageRow() { return fake.Row(fake.Screen().CursorScreenRow() - 1); }
  bool ShowsMessage(const std::string& message) {
    return MessageRow().compare(0, message.size(), message) == 0;
  }
};

// Where the door may wait when the caller hangs up, and how to get it there.
struct WaitPoint {
  const char* name;
  std::function<void(door::DoorContext&, testing_support::FakeLine&)> wait;
};

const WaitPoint kWaitPoints[] = {
    {"KeyWait", [](door::DoorContext& door, auto&) { door::DoorReadKey(door); }},
    {"RulesCountdown", [](door::DoorContext& door, auto&) { door::CountdownPause(door); }},
    {"FullScreenChat",
     [](door::DoorContext& door, auto&) {
       door.session.AnsiMode = true;
       door::DoorChat(door);
     }},
    {"CallersXoff",
     [](door::DoorContext& door, auto&) {
       door::PortInterrupt(door, door::kXoff);
       door::DoorWrite(door, "held back");
     }},
    {"OutputTheLineDoesNotTake",
     [](door::DoorContext& door, testing_support::FakeLine& line) {
       line.transmitterEmpty = false;
       door::DoorWrite(door, "held back");
     }},
    {"ClearToSendDown",
     [](door::DoorContext& door, testing_support::FakeLine& line) {
       line.clearToSend = false;
       door::DoorWrite(door, "held back");
     }},
};

class HangupPointTest : public LineWatchTest, public ::testing::WithParamInterface<WaitPoint> {
 protected:
  void SetUp() override { LineWatchTest::SetUp(); }
};

TEST_P(HangupPointTest, AHangUpEndsTheDoorWithinASecondWithTheCarrierMessage) {
  fake.line.carrierDropsAt = 5000;
  const auto code = ExitCodeOf(fake, [&] { GetParam().wait(door, fake.line); });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(ShowsMessage(kCarrierLost)) << MessageRow();
  EXPECT_GE(fake.NowMilliseconds(), 5000);
  EXPECT_LE(fake.NowMilliseconds(), 6000);
}

INSTANTIATE_TEST_SUITE_P(EveryWait, HangupPointTest, ::testing::ValuesIn(kWaitPoints),
                         [](const auto& info) { return std::string(info.param.name); });

// The waits of the port driver for the line, each as a key wait ends.
struct HeldOutput {
  const char* name;
  std::function<void(door::DoorContext&, testing_support::FakeLine&)> hold;
};

const HeldOutput kHeldOutputs[] = {
    {"CallersXoff",
     [](door::DoorContext& door, auto&) { door::PortInterrupt(door, door::kXoff); }},
    {"OutputTheLineDoesNotTake",
     [](door::DoorContext&, testing_support::FakeLine& line) { line.transmitterEmpty = false; }},
};

class HeldOutputTest : public LineWatchTest, public ::testing::WithParamInterface<HeldOutput> {
 protected:
  void SetUp() override {
    LineWatchTest::SetUp();
    GetParam().hold(door, fake.line);
  }
  std::optional<int> Write() {
    return ExitCodeOf(fake, [&] { door::DoorWrite(door, "x"); });
  }
};

TEST_P(HeldOutputTest, TheTimeLimitEndsIt) {
  door.session.TimeLimit = 1;
  EXPECT_EQ(Write(), 0);
  EXPECT_TRUE(ShowsMessage(kTimeUp)) << MessageRow();
  EXPECT_EQ(fake.NowMilliseconds(), 60000 + 1000);
}

TEST_P(HeldOutputTest, F9EndsItAtOnce) {
  fake.TypeScan(door::kScanF9, 10000);
  EXPECT_EQ(Write(), 0);
  EXPECT_LE(fake.NowMilliseconds(), 10100);
  EXPECT_FALSE(ShowsMessage(kIdle));
}

TEST_P(HeldOutputTest, OtherLocalKeysWaitForTheNextKeyRead) {
  // Typing and chat need the caller's screen: they come when the door asks.
  fake.TypeKeys("s", 2000);
  fake.TypeScan(door::kScanF10, 3000);
  fake.TypeKeys("\x1b", 4000);
  fake.TypeScan(door::kScanF9, 5000);
  EXPECT_EQ(Write(), 0);
  EXPECT_FALSE(door.runtime.InChat);
  ASSERT_EQ(door.runtime.PutAsideKeys.size(), 4u);

  // The output flows again: the next key reads get them in order.
  fake.line.transmitterEmpty = true;
  door.port.xoffReceived.store(false);
  door.runtime.Ending = false;
  door.session.AnsiMode = true;
  EXPECT_EQ(door::DoorReadKey(door), 's');
  const size_t sentBefore = fake.line.sent.size();
  fake.TypeKeys("k");
  EXPECT_EQ(door::DoorReadKey(door), 'k');  // after F10 opened the chat and Esc closed it
  EXPECT_NE(fake.line.sent.find("Chat Mode", sentBefore), std::string::npos);
  EXPECT_TRUE(door.runtime.PutAsideKeys.empty());
}

INSTANTIATE_TEST_SUITE_P(EveryHold, HeldOutputTest, ::testing::ValuesIn(kHeldOutputs),
                         [](const auto& info) { return std::string(info.param.name); });

// With the time used up, a line that holds the door ends it: the caller's
// XOFF at once, a line that takes nothing once it has held one character
// for 30 seconds.
TEST_F(LineWatchTest, WithTheTimeUsedUpAHeldLineEndsTheCall) {
  const struct {
    const char* what;
    std::function<void()> hold;
    int64_t earliest, latest;  // the end, after the message's one-second pause
  } cases[] = {
      {"xoff", [&] { door::PortInterrupt(door, door::kXoff); }, 1000, 1100},
      {"stalled", [&] { fake.line.transmitterEmpty = false; }, 30000, 32000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    door.session.TimeLimit = 0;
    const int64_t start = fake.NowMilliseconds();
    c.hold();
    EXPECT_EQ(ExitCodeOf(fake, [&] { door::DoorWrite(door, "x"); }), 0);
    EXPECT_TRUE(ShowsMessage(kTimeUp)) << MessageRow();
    EXPECT_GE(fake.NowMilliseconds() - start, c.earliest);
    EXPECT_LE(fake.NowMilliseconds() - start, c.latest);
    door.port.xoffReceived.store(false);
    fake.line.transmitterEmpty = true;
    door.runtime.Ending = false;
  }
}

// With the time used up, a long display over a line that is busy (it takes
// each piece after a moment) goes out whole, and the key the caller typed
// ahead is read: the call goes on to the menu, as with time left.
TEST_F(LineWatchTest, WithTheTimeUsedUpALongDisplayOverABusyLineGoesOutWhole) {
  door.session.TimeLimit = 0;
  fake.line.onSend = [](testing_support::FakeLine& line) { line.transmitterEmpty = false; };
  fake.beforeEachWait = [&] { fake.line.transmitterEmpty = true; };
  fake.line.Arrive("b");
  constexpr int kLines = 2000;
  for (int i = 1; i <= kLines; ++i) door::DoorWriteLn(door, "Intro line " + std::to_string(i));
  EXPECT_NE(fake.line.sent.find("Intro line 2000"), std::string::npos);
  EXPECT_GT(fake.waits, 100);  // the line was busy again and again
  EXPECT_EQ(door::DoorReadKey(door), 'b');
}

// The caller's XOFF has no budget of its own: the idle time-out ends it. (A
// line that takes nothing gives each character up after its budget, and the
// line itself counts as gone after a minute.)
class XoffWaitTest : public LineWatchTest {
 protected:
  std::optional<int> WriteAfterXoff() {
    door::PortInterrupt(door, door::kXoff);
    return ExitCodeOf(fake, [&] { door::DoorWrite(door, "x"); });
  }
};

TEST_F(XoffWaitTest, TheIdleTimeOutEndsIt) {
  EXPECT_EQ(WriteAfterXoff(), 0);
  EXPECT_TRUE(ShowsMessage(kIdle)) << MessageRow();
  EXPECT_GE(fake.NowMilliseconds(), 183000 + 1000);
  EXPECT_LE(fake.NowMilliseconds(), 184000 + 1000);
}

TEST_F(XoffWaitTest, ASysopKeyStartsTheIdleCountOver) {
  fake.TypeScan(door::kScanF7, 100000);  // five more minutes
  EXPECT_EQ(WriteAfterXoff(), 0);
  EXPECT_EQ(door.session.TimeLimit, 65);
  EXPECT_TRUE(ShowsMessage(kIdle)) << MessageRow();
  EXPECT_GE(fake.NowMilliseconds(), 100000 + 183000 + 1000);
}

TEST_F(LineWatchTest, TheCallersXonStillReleasesTheOutput) {
  door::PortInterrupt(door, door::kXoff);
  fake.line.Arrive("\x11", 30000);
  door::DoorWrite(door, "x");
  EXPECT_EQ(fake.line.sent.back(), 'x');
  EXPECT_EQ(fake.line.sendTimes.back(), 30000);
}

TEST_F(LineWatchTest, OnTheWayOutNothingWaitsForTheLine) {
  door::PortInterrupt(door, door::kXoff);
  fake.line.transmitterEmpty = false;
  door.runtime.Ending = true;
  door::DoorWrite(door, "bye");
  EXPECT_EQ(fake.line.sent.substr(fake.line.sent.size() - 3), "bye");
  EXPECT_EQ(fake.NowMilliseconds(), 0);
}

}  // namespace
