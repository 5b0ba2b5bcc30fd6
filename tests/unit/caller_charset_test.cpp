// The caller's charset: the UTF-8 translation on the port's line as the
// option asks, and the probe that finds out at the start of the call, on
// the fake line and the virtual clock.

#include "door/runtime/charset_probe.h"

#include <gtest/gtest.h>

#include <string>

#include "door/runtime/door_context.h"
#include "door/runtime/door_output.h"
#include "door/runtime/serial_port.h"
#include "host/clock.h"
#include "support/exit_code.h"
#include "unit/door_runtime_fixture.h"

namespace {

using door::CallerCharset;
using door_test::DoorRuntimeTest;

// Asks for the cursor position, sends the two bytes of a UTF-8 "ç", then asks again. A UTF-8
// terminal shows one character and a PC terminal two, so the columns in the two answers differ by
// 1 or by 2.
constexpr char kProbe[] = "\x1b[6n\xC3\xA7\x1b[6n";

// Cuts off the fraction of a millisecond, so the bounds built on it need a little slack.
int64_t TicksInMilliseconds(int ticks) { return static_cast<int64_t>(ticks * 1000 / host::kTicksPerSecond); }

class CallerCharsetTest : public DoorRuntimeTest {
 protected:
  // The option has to be set before GoRemote, because the port takes its translation from it on
  // opening.
  void Remote(CallerCharset charset, int32_t baudRate = 38400) {
    door.options.charset = charset;
    GoRemote(baudRate);
  }
  // What the caller gets for a box corner written now, and what the door
  // reads of the caller's UTF-8 "é".
  std::string CornerSent() {
    fake.line.sent.clear();
    // 0xC9 is the corner "╔" in CP437; translated, it goes out as the three bytes E2 95 94.
    door::DoorWrite(door, "\xC9");
    return fake.line.sent;
  }
  std::string EAcuteRead() {
    fake.line.Arrive("\xC3\xA9", fake.NowMilliseconds());
    // The bytes are due at the present moment, so advancing by nothing delivers them without using
    // up virtual time.
    fake.Advance(0);
    std::string read;
    while (door::PortCharWaiting(door)) read.push_back(static_cast<char>(door::PortReadChar(door)));
    return read;
  }
};

TEST_F(CallerCharsetTest, TheOptionChoosesTheLineAsThePortOpens) {
  struct Case {
    CallerCharset charset;
    const char* corner;
    const char* eAcute;
  };
  for (const Case c : {Case{CallerCharset::kCp437, "\xC9", "\xC3\xA9"},
                       Case{CallerCharset::kUtf8, "╔", "\x82"},
                       Case{CallerCharset::kAuto, "\xC9", "\xC3\xA9"}}) {
    // Each case needs a port opened anew, since a changed option does not reach one already open.
    door::PortClose(door);
    Remote(c.charset);
    // kAuto has the translation in place from the start, but it passes bytes unchanged until the
    // probe settles the matter.
    EXPECT_EQ(door.port.utf8 != nullptr, c.charset != CallerCharset::kCp437);
    EXPECT_EQ(CornerSent(), c.corner);
    EXPECT_EQ(EAcuteRead(), c.eAcute);
  }
}

TEST_F(CallerCharsetTest, XonAndXoffStillWorkThroughTheTranslation) {
  Remote(CallerCharset::kUtf8);
  // The XOFF comes straight after a UTF-8 lead byte: it must still hold the output, and neither
  // byte may reach the door as a key.
  fake.line.Arrive("\xC3\x13", 0);
  fake.Advance(0);
  EXPECT_TRUE(door.port.xoffReceived.load());
  EXPECT_FALSE(door::PortCharWaiting(door));
  fake.line.Arrive("\x11\xC3\xBC", 0);
  fake.Advance(0);
  EXPECT_FALSE(door.port.xoffReceived.load());
  ASSERT_TRUE(door::PortCharWaiting(door));
  EXPECT_EQ(door::PortReadChar(door), 0x81);
}

struct ProbeCase {
  const char* name;
  const char* answer;  // arrives 100 ms after the probe
  bool utf8;
  const char* erase;   // what follows the probe
};

TEST_F(CallerCharsetTest, TheProbeTakesUtf8WhenTheCursorMovedByOneColumn) {
  // The erase follows the measured move: column 1 to 2 takes one "\b \b", 1 to 3 takes two, 7 to 7
  // none. A change of row gives no usable distance, so nothing is erased; with one answer missing,
  // two columns are assumed.
  const ProbeCase table[] = {
      {"a UTF-8 terminal", "\x1b[5;1R\x1b[5;2R", true, "\b \b"},
      {"a PC terminal", "\x1b[5;1R\x1b[5;3R", false, "\b \b\b \b"},
      {"a terminal that swallowed the bytes", "\x1b[5;7R\x1b[5;7R", false, ""},
      {"keys typed around the answers", "a\x1b[9;40Rb\x1b[9;41Rc", true, "\b \b"},
      {"a move onto the next row", "\x1b[9;80R\x1b[10;1R", false, ""},
      {"one answer only", "\x1b[5;1R", false, "\b \b\b \b"},
  };
  for (const ProbeCase& c : table) {
    door::PortClose(door);
    Remote(CallerCharset::kAuto);
    fake.line.sent.clear();
    fake.line.Arrive(c.answer, fake.NowMilliseconds() + 100);
    EXPECT_EQ(door::DoorDetectUtf8(door), c.utf8) << c.name;
    EXPECT_EQ(fake.line.sent, std::string(kProbe) + c.erase) << c.name;
  }
}

TEST_F(CallerCharsetTest, TheLocalScreenShowsNothingOfTheProbe) {
  Remote(CallerCharset::kAuto);
  fake.line.Arrive("\x1b[1;1R\x1b[1;3R", 100);
  door::DoorDetectUtf8(door);
  EXPECT_EQ(fake.Row(1), std::string(80, ' '));
  EXPECT_EQ(fake.Screen().CursorColumn(), 1);
}

TEST_F(CallerCharsetTest, AUtf8AnswerSwitchesTheTranslationOnForTheRestOfTheCall) {
  Remote(CallerCharset::kAuto);
  fake.line.Arrive("\x1b[1;1R\x1b[1;2R", 100);
  door::DoorSettleCallerCharset(door);
  EXPECT_EQ(CornerSent(), "╔");
  EXPECT_EQ(EAcuteRead(), "\x82");
  // The answers themselves must not be left over as keys for the door.
  EXPECT_FALSE(door::PortCharWaiting(door));
}

TEST_F(CallerCharsetTest, APcAnswerOrNoneLeavesTheBytesAsTheyAre) {
  // With the empty answer nothing arrives, so the probe runs to its time-out.
  for (const char* answer : {"\x1b[1;1R\x1b[1;3R", ""}) {
    door::PortClose(door);
    Remote(CallerCharset::kAuto);
    fake.line.Arrive(answer, fake.NowMilliseconds() + 100);
    door::DoorSettleCallerCharset(door);
    EXPECT_EQ(CornerSent(), "\xC9") << answer;
    EXPECT_EQ(EAcuteRead(), "\xC3\xA9") << answer;
  }
}

// A caller who never answers costs the ANSI check's wait and no more, even
// when keys keep trickling in.
TEST_F(CallerCharsetTest, NoAnswerCostsThreeSecondsAndSixBelow2400) {
  struct Case {
    int32_t baudRate;
    int ticks;
  };
  for (const Case c : {Case{1200, 108}, Case{2400, 54}, Case{38400, 54}}) {
    door::PortClose(door);
    Remote(CallerCharset::kAuto, c.baudRate);
    const int64_t start = fake.NowMilliseconds();
    // The keys go on far beyond the longest wait, so a wait that began again with each key would
    // overrun the upper bound.
    for (int64_t at = 300; at < 20000; at += 300) fake.line.Arrive("x", start + at);
    EXPECT_FALSE(door::DoorDetectUtf8(door)) << c.baudRate;
    const int64_t waited = fake.NowMilliseconds() - start;
    // The wait may begin partway through a tick, so it can be up to one tick shorter than the full
    // count.
    EXPECT_GE(waited, TicksInMilliseconds(c.ticks - 1)) << c.baudRate;
    EXPECT_LE(waited, TicksInMilliseconds(c.ticks) + 20) << c.baudRate;
    // Keys scheduled after the time-out are still queued and would run into the next case.
    fake.line.incoming.clear();
  }
}

TEST_F(CallerCharsetTest, TheProbeDiscardsWhatWasTypedBefore) {
  Remote(CallerCharset::kAuto);
  fake.line.Arrive("\x1b[1;1R", 0);
  fake.Advance(0);
  // Were the earlier report kept, the first two would both say column 1, a move of 0, and the
  // probe would answer false.
  fake.line.Arrive("\x1b[1;1R\x1b[1;2R", 100);
  EXPECT_TRUE(door::DoorDetectUtf8(door));
}

TEST_F(CallerCharsetTest, CarrierLostDuringTheProbeEndsSilently) {
  Remote(CallerCharset::kAuto);
  fake.line.carrierDropsAt = 1000;
  EXPECT_EQ(testing_support::ExitCodeOf(fake, [&] { door::DoorSettleCallerCharset(door); }), 0);
  // The drop at 1000 ms falls inside the three-second wait; no erase follows the probe once the
  // carrier is gone.
  EXPECT_EQ(fake.line.sent, kProbe);
}

TEST_F(CallerCharsetTest, NoProbeUnlessAutoWithACallerOnAnOpenPort) {
  // Local mode, the other options, and a remote session without a port.
  door.options.charset = CallerCharset::kAuto;
  door::DoorSettleCallerCharset(door);
  // A rate without an opened port makes the session remote with nothing to probe on.
  door.session.BaudRate = 2400;
  door::DoorSettleCallerCharset(door);
  for (CallerCharset other : {CallerCharset::kCp437, CallerCharset::kUtf8}) {
    door::PortClose(door);
    Remote(other);
    door::DoorSettleCallerCharset(door);
  }
  EXPECT_EQ(fake.line.sent, "");
  // The clock still at 0 shows that no call waited, not merely that none sent anything.
  EXPECT_EQ(fake.NowMilliseconds(), 0);
}

}  // namespace
