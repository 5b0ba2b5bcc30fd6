/*
 * Checks that the door's output calls send the right bytes to a remote caller and draw the
 * matching picture on the local screen. The tests act on the fixture's `door` and read the outcome
 * back from the fake host: the bytes in `fake.line.sent`, the screen's cells, cursor and
 * attribute, and the beeps. A fresh door is local, so a test that expects bytes calls GoRemote
 * first. `fake.line.sent` keeps growing until a test clears it, so some expectations hold the
 * output of several calls.
 */
#include "door/runtime/door_output.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "door/runtime/door_context.h"
#include "door/runtime/local_ansi.h"
#include "door/runtime/serial_port.h"
#include "host/text_screen.h"
#include "door_runtime_fixture.h"

namespace {


const std::string kEsc = "\x1b";

class DoorOutputTest : public door_test::DoorRuntimeTest {
 protected:

  // A caller on line at 19200 on COM1 of the fake line.
  void GoRemote() {
    // The call needs its qualifier because the method without arguments hides the inherited one. A
    // failed ASSERT leaves only this helper, not the test that called it.
    DoorRuntimeTest::GoRemote(19200);
    ASSERT_TRUE(door.port.open);
  }

  host::TextScreen& Screen() { return fake.Screen(); }

};

// `attribute` is background * 16 + foreground: 14 on 0 gives 0x0E, 12 on 8 gives 0x8C. The
// operations capture by reference and are run inside the test that builds them.
struct StreamCase {
  const char* name;
  std::function<void()> operation;
  std::string sent;        // what the caller receives
  uint8_t attribute;       // the local attribute afterwards
};

// The caller's byte stream of each operation, with a caller on line and an
// ANSI terminal, starting from grey on black.
TEST_F(DoorOutputTest, EachOperationSendsItsBytes) {
  // The screen's colour numbers and the ANSI ones are ordered differently, so colour 4 is sent as
  // 31. Foregrounds from 8 up add `1`, and background 8 adds `5` over background 40. Text is
  // interpreted locally as well: `ESC[1m` inside it turns 0x07 into 0x0F.
  const std::vector<StreamCase> cases = {
      {"colour 7 on 0", [&] { door::DoorSetColor(door, 7, 0); }, kEsc + "[0;37;40m", 0x07},
      {"colour 14 on 0", [&] { door::DoorSetColor(door, 14, 0); }, kEsc + "[0;1;33;40m", 0x0E},
      {"colour 15 on 0", [&] { door::DoorSetColor(door, 15, 0); }, kEsc + "[0;1;37;40m", 0x0F},
      {"colour 4 on 0", [&] { door::DoorSetColor(door, 4, 0); }, kEsc + "[0;31;40m", 0x04},
      {"colour 0 on 7", [&] { door::DoorSetColor(door, 0, 7); }, kEsc + "[0;30;47m", 0x70},
      {"colour 12 on 8 blinks", [&] { door::DoorSetColor(door, 12, 8); }, kEsc + "[0;5;1;31;40m", 0x8C},
      {"position: row first", [&] { door::DoorGotoXY(door, 10, 5); }, kEsc + "[5;10H", 0x07},
      {"clear screen, then home", [&] { door::DoorClearScreen(door); }, kEsc + "[2J" + kEsc + "[H", 0x07},
      {"text unchanged, sequences and all", [&] { door::DoorWrite(door, "A\x1b[1mB\xFE"); }, "A\x1b[1mB\xFE", 0x0F},
      {"empty text", [&] { door::DoorWrite(door, ""); }, "", 0x07},
      {"line: grey line end", [&] { door::DoorWriteLn(door, "Hi"); },
       "Hi" + kEsc + "[0;37;40m\r\n" + kEsc + "[0;37;40m", 0x07},
      {"line ending in its own colour keeps that colour",
       [&] { door::DoorWriteLn(door, "A\x1b[0;1;31;44m"); },
       "A\x1b[0;1;31;44m" + kEsc + "[0;37;40m\r\n" + kEsc + "[0;1;31;44m", 0x1C},
      {"empty line", [&] { door::DoorWriteLn(door, ""); }, kEsc + "[0;37;40m\r\n" + kEsc + "[0;37;40m", 0x07},
      {"integer", [&] { door::DoorWriteInt(door, 1234); }, "1234", 0x07},
      {"negative integer", [&] { door::DoorWriteInt(door, -32768); }, "-32768", 0x07},
      {"zero", [&] { door::DoorWriteInt(door, 0); }, "0", 0x07},
      {"bell to the line only", [&] { door::DoorBell(door); }, "\a", 0x07},
  };
  GoRemote();
  for (const StreamCase& c : cases) {
    // The cases share one door and screen. Without this reset the 0x8C left by the blinking colour
    // would still be there in the position case, which expects 0x07.
    Screen().SetAttribute(0x07);
    fake.line.sent.clear();
    const int beepsBefore = fake.beeps;
    c.operation();
    EXPECT_EQ(fake.line.sent, c.sent) << c.name;
    EXPECT_EQ(Screen().Attribute(), c.attribute) << c.name;
    EXPECT_EQ(fake.beeps, beepsBefore) << c.name;
  }
}

// Colour and position calls must leave the local screen alone too when the caller has no ANSI, so
// 0x1E and the cursor at column 4, row 6 have to survive them.
TEST_F(DoorOutputTest, WithoutAnsiOnlyTextLineEndsAndFormFeedsGo) {
  GoRemote();
  door.session.AnsiMode = false;
  Screen().SetAttribute(0x1E);
  Screen().MoveCursor(4, 6);

  door::DoorSetColor(door, 14, 0);
  door::DoorGotoXY(door, 10, 2);
  EXPECT_EQ(fake.line.sent, "");
  EXPECT_EQ(Screen().Attribute(), 0x1E);
  EXPECT_EQ(Screen().CursorColumn(), 4);
  EXPECT_EQ(Screen().CursorRow(), 6);

  door::DoorWriteLn(door, "x");
  EXPECT_EQ(fake.line.sent, "x\r\n");
  EXPECT_EQ(Screen().Attribute(), 0x1E);

  door::DoorClearScreen(door);
  // The form feed stands in for the clear and home sequences. `sent` was not cleared, so the
  // earlier line is still in front of it.
  EXPECT_EQ(fake.line.sent, "x\r\n\f");
  EXPECT_EQ(fake.Row(1), std::string(80, ' '));
  EXPECT_EQ(Screen().CursorColumn(), 1);
  EXPECT_EQ(Screen().CursorRow(), 1);
}

TEST_F(DoorOutputTest, LocalModeDrawsLocallyAndSendsNothing) {
  // The port is opened while the rate is 19200, and only then does the rate drop to 0. The silence
  // that follows therefore comes from the rate, not from a port that was never opened.
  door.session.ComPort = 1;
  door.session.BaudRate = 19200;
  door::PortOpen(door, 1);
  door.session.BaudRate = 0;

  door::DoorSetColor(door, 14, 1);
  door::DoorWriteLn(door, "Hello");
  door::DoorGotoXY(door, 3, 4);
  door::DoorBell(door);
  EXPECT_EQ(fake.line.sent, "");
  EXPECT_EQ(fake.beeps, 1);
  EXPECT_EQ(fake.Text(1, 1, 6), "Hello ");
  EXPECT_EQ(Screen().CellAt(1, 1).attribute, 0x1E);
  EXPECT_EQ(Screen().Attribute(), 0x1E);
  EXPECT_EQ(Screen().CursorColumn(), 3);
  EXPECT_EQ(Screen().CursorRow(), 4);
}

TEST_F(DoorOutputTest, TheLineEndScrollsInGreyOnBlack) {
  door::DoorSetColor(door, 15, 4);
  // Row 23 is the bottom of the window, so the line end has to scroll and carries "last" up to row
  // 22.
  Screen().MoveCursor(1, 23);
  door::DoorWriteLn(door, "last");
  // The new bottom row was blanked by the scroll in 07h, not in 4Fh.
  EXPECT_EQ(Screen().CellAt(1, 23).attribute, 0x07);
  // 0x4F is 4 * 16 + 15. The written text keeps it, and it is the current attribute again once the
  // line end is done.
  EXPECT_EQ(Screen().CellAt(1, 22).attribute, 0x4F);
  EXPECT_EQ(Screen().Attribute(), 0x4F);
}

TEST_F(DoorOutputTest, TheWholeTextIsOnTheLocalScreenBeforeTheLineGetsAByte) {
  GoRemote();
  // Every byte sent raises DTR first; with DTR down the first byte shows
  // what the local screen held at that moment.
  door.port.modemControl &= static_cast<uint8_t>(~0x01);
  std::string screenAtFirstByte;
  // The hook keeps the first snapshot only, hence the `empty()` test. Drawing and sending byte by
  // byte would leave a snapshot without the whole of "abcdef".
  fake.line.onDtr = [&](testing_support::FakeLine&, bool on) {
    if (on && screenAtFirstByte.empty()) screenAtFirstByte = fake.Text(1, 1, 6);
  };
  door::DoorWrite(door, "abcdef");
  EXPECT_EQ(screenAtFirstByte, "abcdef");
  EXPECT_EQ(fake.line.sent, "abcdef");
}

TEST_F(DoorOutputTest, ASequenceSplitOverTwoWritesTakesEffectLocally) {
  GoRemote();
  // The cut falls inside the parameter 33, so the unfinished sequence has to be kept from one
  // write to the next. Joined, `1;33;44` is bright yellow on blue, 0x1E, and neither piece may
  // appear as text.
  door::DoorWrite(door, "\x1b[1;3");
  door::DoorWrite(door, "3;44m");
  EXPECT_EQ(Screen().Attribute(), 0x1E);
  EXPECT_EQ(fake.Row(1).substr(0, 2), "  ");
  EXPECT_EQ(fake.line.sent, "\x1b[1;33;44m");
}

// DoorSetColor sets the attribute without reading its own code back; the
// local screen must end as if the code had gone through the interpreter,
// also when an unfinished sequence is pending.
TEST_F(DoorOutputTest, SetColorLeavesTheScreenAsItsCodeWould) {
  GoRemote();
  for (const std::string pending : {"", "\x1b", "\x1b[", "\x1b[1;3", "\x1b[12"}) {
    for (int background = 0; background < 16; ++background) {
      for (int foreground = 0; foreground < 16; ++foreground) {
        SCOPED_TRACE(testing::Message() << "pending " << pending.size() << ", colour " << foreground
                                        << " on " << background);
        // The reference screen gets the pending text and the colour code through the interpreter
        // in one go, in the same window as the fixture's screen.
        host::TextScreen expected;
        expected.SetWindow(1, 1, 80, 23);
        door::LocalAnsiState expectedState;
        door::LocalPutText(expected, expectedState,
                           pending + door::AnsiColorCode(static_cast<int16_t>(background * 16 + foreground)));
        Screen().SetAttribute(0x07);
        Screen().ClearWindow();
        // The interpreter's state outlives a call, so it is reset with the screen; otherwise one
        // round's unfinished sequence would run into the next.
        door.localAnsi = {};
        fake.line.sent.clear();

        door::DoorWrite(door, pending);
        door::DoorSetColor(door, static_cast<int16_t>(foreground), static_cast<int16_t>(background));

        EXPECT_EQ(Screen().Attribute(), expected.Attribute());
        EXPECT_EQ(Screen().CursorColumn(), expected.CursorColumn());
        EXPECT_EQ(Screen().CursorRow(), expected.CursorRow());
        for (int column = 1; column <= 16; ++column)
          EXPECT_EQ(Screen().CellAt(column, 1), expected.CellAt(column, 1)) << column;
        // Equal cells are not enough: the state must match as well, or the next write would be
        // interpreted differently.
        EXPECT_EQ(door.localAnsi.Phase, expectedState.Phase);
        EXPECT_EQ(door.localAnsi.Parameters, expectedState.Parameters);
        EXPECT_EQ(fake.line.sent,
                  pending + door::AnsiColorCode(static_cast<int16_t>(background * 16 + foreground)));
      }
    }
  }
}

// The background comes back as the whole upper half of the attribute, blink bit included: 0x8C
// reads as 12 on 8.
TEST_F(DoorOutputTest, ForegroundAndBackgroundReadTheAttribute) {
  door::DoorSetColor(door, 12, 8);
  EXPECT_EQ(door::DoorForeground(door), 12);
  EXPECT_EQ(door::DoorBackground(door), 8);
  door::DoorSetColor(door, 3, 5);
  EXPECT_EQ(door::DoorForeground(door), 3);
  EXPECT_EQ(door::DoorBackground(door), 5);
}

TEST_F(DoorOutputTest, ClearScreenClearsTheWindowAndRedrawsTheStatusLine) {
  // The cell lies in the window's last row, so the clear has to reach that far. It fills with the
  // current colour, 1 * 16 + 7 = 0x17, while the status line below keeps its own 0x70.
  Screen().PutCell(1, 23, host::Cell{'x', 0x07});
  door.session.CallerName = "JOHN DOE";
  door::DoorSetColor(door, 7, 1);
  door::DoorClearScreen(door);
  EXPECT_EQ(Screen().CellAt(1, 23), (host::Cell{' ', 0x17}));
  EXPECT_EQ(fake.Text(2, 24, 8), "JOHN DOE");
  EXPECT_EQ(Screen().CellAt(2, 24).attribute, 0x70);
}

TEST_F(DoorOutputTest, PauseFlushesTheLineThenSleeps) {
  GoRemote();
  // Setting up the line may flush too, so the test asks for growth rather than a fixed count.
  const int flushesBefore = fake.line.flushes;
  door::DoorPause(door, 1000);
  EXPECT_GT(fake.line.flushes, flushesBefore);
  ASSERT_FALSE(fake.delays.empty());
  EXPECT_EQ(fake.delays.back(), 1000u);
  EXPECT_EQ(fake.NowMilliseconds(), 1000);
}

TEST_F(DoorOutputTest, ARemoteSessionWithoutAnOpenPortSendsNothing) {
  // The reverse of the local case: the rate says remote, but no port was opened. The text must
  // still reach the local screen.
  door.session.BaudRate = 2400;
  door::DoorWriteLn(door, "quiet");
  EXPECT_EQ(fake.line.sent, "");
  EXPECT_EQ(fake.Text(1, 1, 5), "quiet");
}

// In 0x8C the top bit gives `5`, the low half 12 gives `1` and `31`, and the remaining background
// 0 gives `40`.
TEST(AnsiColorCode, ResetFirstThenBlinkBrightForegroundBackground) {
  EXPECT_EQ(door::AnsiColorCode(0x07), "\x1b[0;37;40m");
  EXPECT_EQ(door::AnsiColorCode(0x0E), "\x1b[0;1;33;40m");
  EXPECT_EQ(door::AnsiColorCode(0x8C), "\x1b[0;5;1;31;40m");
  EXPECT_EQ(door::AnsiColorCode(0x19), "\x1b[0;1;34;44m");
  EXPECT_EQ(door::AnsiColorCode(0x63), "\x1b[0;36;43m");
}

}  // namespace
