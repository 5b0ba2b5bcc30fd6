/*
 * Drives the sysop's chat with the caller on a fake host and checks the screen, the bytes sent and
 * the clock. Chat() queues the sysop's keys and a later Esc, then runs DoorChat until that Esc
 * ends it. The chat screen is gone by then, so the layout checks read a snapshot taken as the Esc
 * was read, while checks of the restored door screen read the live one. Caller input has to be
 * scheduled before Chat() is called.
 */
#include "door/runtime/chat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/runtime/door_context.h"
#include "door/runtime/serial_port.h"
#include "support/exit_code.h"
#include "support/fake_host.h"
#include "unit/door_runtime_fixture.h"

namespace {

using testing_support::FakeHost;

// A remote session with the door window laid out, as after start-up.
class ChatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    door.session.BaudRate = 2400;
    door.session.ComPort = 1;
    door::PortOpen(door, 1);
    host::TextScreen& screen = fake.Screen();
    screen.SetAttribute(7);
    screen.SetWindow(1, 1, 80, 25);
    screen.ClearWindow();
    // All 25 rows are cleared before the window shrinks to 23, which keeps rows 24 and 25 out of
    // the door's own output.
    screen.SetWindow(1, 1, 80, 23);
  }

  // Runs the chat; the screen is captured when the sysop's Esc is read.
  void Chat(const std::string& sysopKeys) {
    fake.TypeKeys(sysopKeys);
    // The Esc comes a minute later, so that the sysop's keys and the caller's scheduled bytes are
    // dealt with first. Without it DoorChat would not return.
    fake.TypeKeys("\x1b", fake.NowMilliseconds() + 60000);
    // The hook runs before the chat acts on the key, so it still finds the chat screen that ending
    // the chat will replace.
    fake.onReadKey = [this](uint8_t key) {
      if (key == 27) snapshot = fake.Screen();
    };
    door::DoorChat(door);
  }

  std::string Row(int row) const {
    std::string text;
    for (int x = 1; x <= 80; ++x) text.push_back(static_cast<char>(snapshot.CellAt(x, row).character));
    return text;
  }

  FakeHost fake;
  door::DoorContext door{fake};
  host::TextScreen snapshot;
};

// The text may have at most 80 characters, since the subtraction is unsigned.
std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

TEST_F(ChatTest, FullScreenLayout) {
  Chat("");
  EXPECT_EQ(Row(11).substr(0, 32), std::string(32, '\xCD'));
  EXPECT_EQ(Row(11).substr(32, 13), "[ Chat Mode ]");
  // The title starts in column 33, so this is its bracket, and column 35 is the "C" of "Chat": the
  // two have different colours.
  EXPECT_EQ(snapshot.CellAt(33, 11).attribute, 0x0E);
  EXPECT_EQ(snapshot.CellAt(35, 11).attribute, 0x0A);
  EXPECT_EQ(snapshot.CellAt(80, 11).character, 0xCD);
  EXPECT_FALSE(door.runtime.InChat);
  // The form feed clears a BBS terminal; an xterm-like one needs the
  // clear and the home as well.
  EXPECT_EQ(fake.line.sent.substr(0, 15), "\f\x1b[2J\x1b[H\x1b[11;1H");
}

TEST_F(ChatTest, RowWrapCases) {
  struct Case {
    const char* what;
    std::string keys;
    std::string row1, row2;
  };
  const std::string word73(73, 'x');
  // A row holds 79 characters. "HELLO " and 73 x's fill it exactly, so the "y" takes the whole
  // unfinished word down with it, 74 characters in all. The 80 a's have no blank to break at, so
  // just the last one moves. A blank that brings on the new row is not carried over, which is why
  // "c" and "e" stand in column 1.
  const Case cases[] = {
      {"79 letters and one more start the next row", std::string(80, 'a'),
       Padded(std::string(79, 'a')), Padded("a")},
      {"the unfinished word moves with the letter", "HELLO " + word73 + "y", Padded("HELLO"),
       Padded(word73 + "y")},
      {"a blank in column 79 starts a new row", std::string(78, 'b') + " c",
       Padded(std::string(78, 'b')), Padded("c")},
      {"a blank on a full row starts a new row", std::string(79, 'd') + " e",
       Padded(std::string(79, 'd')), Padded("e")},
      {"Enter and Backspace", "ab\bc\rz", Padded("ac"), Padded("z")},
  };
  for (const Case& c : cases) {
    // Lays the screen out afresh for each case. The clock runs on, which is why Chat() times its
    // Esc from the present moment.
    SetUp();
    Chat(c.keys);
    EXPECT_EQ(Row(1), c.row1) << c.what;
    EXPECT_EQ(Row(2), c.row2) << c.what;
    EXPECT_EQ(snapshot.CellAt(1, 1).attribute, 0x0F) << c.what;
  }
}

TEST_F(ChatTest, SysopHalfScrollsKeepingItsLastFourRows) {
  std::string keys;
  // The sysop's half is the ten rows above the bar in row 11. L1 to L10 fill it, and the Enter
  // after L10 scrolls: L7 to L10 move up to rows 1 to 4, and typing goes on in row 5.
  for (int i = 1; i <= 10; ++i) keys += "L" + std::to_string(i) + "\r";
  Chat(keys + "Z");
  EXPECT_EQ(Row(1), Padded("L7"));
  EXPECT_EQ(Row(4), Padded("L10"));
  EXPECT_EQ(Row(5), Padded("Z"));
  EXPECT_EQ(Row(6), Padded(""));
  EXPECT_EQ(Row(10), Padded(""));
  EXPECT_EQ(snapshot.CellAt(1, 1).attribute, 0x0F);
  EXPECT_EQ(snapshot.CellAt(1, 11).character, 0xCD);
}

TEST_F(ChatTest, CallerTypesInTheLowerHalfAndCannotEndChat) {
  std::string callerKeys;
  for (int i = 1; i <= 10; ++i) callerKeys += "C" + std::to_string(i) + "\r";
  // The literal is split because a "b" directly after \x1b would be read as another hexadecimal
  // digit.
  callerKeys += "a\x1b" "b\x0c";
  fake.line.Arrive(callerKeys, 1000);
  Chat("");
  EXPECT_EQ(Row(12), Padded("C7"));
  EXPECT_EQ(Row(15), Padded("C10"));
  // The caller's Esc is shown like any character, Ctrl-L is ignored.
  EXPECT_EQ(Row(16), Padded("a\x1b" "b"));
  EXPECT_EQ(snapshot.CellAt(1, 12).attribute, 0x0B);
  EXPECT_NE(fake.line.sent.find("a\x1b" "b"), std::string::npos);
}

TEST_F(ChatTest, EndOfChatRepaintsTheDoorScreenForTheCaller) {
  fake.Screen().SetAttribute(0x0E);
  fake.Screen().Write("MENU");
  fake.Screen().MoveCursor(3, 2);
  Chat("hi");
  const std::string& sent = fake.line.sent;
  // The start of the chat clears the caller's screen with the same codes, so the search runs from
  // the end to find the repaint.
  const size_t repaint = sent.rfind("\x1b[2J\x1b[H");
  ASSERT_NE(repaint, std::string::npos);
  // Skips the 7 bytes of clear and home. Attribute 0x0E goes out as bold yellow on black, and the
  // colour returns to plain after the last letter.
  EXPECT_EQ(sent.substr(repaint + 7, 26), "\x1b[0;1;33;40mMENU\x1b[0;37;40m");
  // MoveCursor takes the column first, the ANSI sequence the row first: column 3, row 2 becomes
  // 2;3.
  EXPECT_EQ(sent.substr(sent.size() - 6), "\x1b[2;3H");
  EXPECT_EQ(fake.Screen().CellAt(1, 1).character, 'M');
  EXPECT_EQ(fake.Screen().CursorColumn(), 3);
  EXPECT_EQ(fake.Screen().CursorRow(), 2);
  EXPECT_EQ(fake.Screen().Attribute(), 0x0E);
}

TEST_F(ChatTest, LineModeForACallerWithoutAnsi) {
  door.session.AnsiMode = false;
  const std::string words = std::string(70, 'w') + " abcdefgh";  // 79 characters
  // The "i" would be the 80th character, so "abcdefgh" moves down with it.
  Chat(words + "i\r" "k");
  EXPECT_FALSE(door.session.AnsiMode);
  const std::string& sent = fake.line.sent;
  EXPECT_NE(sent.find("\r\nChat mode entered..........\r\n\r\n"), std::string::npos);
  EXPECT_EQ(sent.find("\x1b[0;"), std::string::npos) << "no colour codes without ANSI";
  // The word that did not fit moved to the next row with the typed letter.
  int row = 0;
  // Line mode writes on below whatever is there, so the row is looked up and the later checks
  // count from it.
  for (int y = 1; y <= 23; ++y)
    if (Row(y).rfind(std::string(70, 'w'), 0) == 0) row = y;
  ASSERT_NE(row, 0);
  EXPECT_EQ(Row(row), Padded(std::string(70, 'w')));
  EXPECT_EQ(Row(row + 1), Padded("abcdefghi"));
  // Enter gives an empty line between paragraphs.
  EXPECT_EQ(Row(row + 2), Padded(""));
  EXPECT_EQ(Row(row + 3), Padded("k"));
  EXPECT_NE(sent.find("\r\nChat mode ended..........\r\n"), std::string::npos);
}

TEST_F(ChatTest, LineModeEndsSilentlyOnCarrierLoss) {
  door.session.AnsiMode = false;
  // No Esc is typed here, so the loss of the carrier is the one thing that can end the chat.
  fake.line.carrierDropsAt = 10000;
  EXPECT_EQ(ExitCodeOf(fake, [&] { door::DoorChat(door); }), 0) << "chat returned";
  EXPECT_EQ(fake.line.sent.find("Chat mode ended"), std::string::npos);
}

// Line-mode chat refreshes the status line once more than 60 seconds have
// passed by the clock's seconds, even when chat began inside a second.
class LineModeChatClockTest : public door_test::DoorRuntimeTest {};

TEST_F(LineModeChatClockTest, TheStatusLineIsRefreshedAtTheSixtyFirstSecond) {
  GoRemote(2400);
  door.session.AnsiMode = false;
  const int64_t noon = fake.NowMilliseconds();
  fake.Advance(500);
  fake.TypeKeys("\x1b", noon + 70000);
  std::vector<int64_t> redraws;
  // Plants a mark where the status line has a "T". The hook notes the time when the "T" is back
  // and plants the mark again, so that a further redraw would be noticed too.
  fake.Screen().PutCell(66, 24, host::Cell{'#', 0x70});
  fake.beforeEachWait = [&] {
    if (fake.Screen().CellAt(66, 24).character != 'T') return;
    redraws.push_back(fake.NowMilliseconds() - noon);
    fake.Screen().PutCell(66, 24, host::Cell{'#', 0x70});
  };
  door::DoorChat(door);
  // Chat begins at 500 ms, which is second 0. At second 60 the difference is 60, not yet more than
  // 60, so the redraw comes at 61000 and not at 60500. The next one would fall after the Esc at
  // 70000.
  EXPECT_EQ(redraws, (std::vector<int64_t>{61000}));
}

}  // namespace
