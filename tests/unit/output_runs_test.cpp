// Caller output in runs: text handed over whole (the screen's Write of a
// text, LocalPutText, PortSendText, a line's SendBytes) must come out as
// the same text handed over one character at a time.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "door/runtime/door_context.h"
#include "door/runtime/local_ansi.h"
#include "door/runtime/serial_port.h"
#include "host/line_backends.h"
#include "host/text_screen.h"
#include "support/fake_host.h"
#include "support/local_screen_checks.h"

namespace {

using host::TextScreen;
using testing_support::FakeHost;

void ExpectSameScreen(const TextScreen& expected, const TextScreen& actual) {
  for (int row = 1; row <= TextScreen::kRows; ++row)
    for (int column = 1; column <= TextScreen::kColumns; ++column)
      ASSERT_EQ(expected.CellAt(column, row), actual.CellAt(column, row))
          << "at " << column << "," << row;
  EXPECT_EQ(expected.CursorScreenColumn(), actual.CursorScreenColumn());
  EXPECT_EQ(expected.CursorScreenRow(), actual.CursorScreenRow());
  EXPECT_EQ(expected.Attribute(), actual.Attribute());
}

// Lines long enough to wrap, blanks, every character the screen treats
// apart (CR, LF, BS, 7), CP437 graphics, and enough lines to scroll.
std::string ScreenText() {
  std::string text;
  for (int line = 0; line < 40; ++line) {
    text += std::string(static_cast<size_t>(line * 7 % 95), static_cast<char>('A' + line % 26));
    text += "\xB0\xDB\xDC  \x07x\x08y";
    text += line % 3 ? "\r\n" : "\n";
    if (line % 5 == 0) text += "over\rOV";
  }
  return text;
}

struct Window {
  int x1, y1, x2, y2;
};

TEST(OutputRunsTest, ScreenTextAtOnceMatchesEachCharacter) {
  const std::string text = ScreenText();
  for (const Window w : {Window{1, 1, 80, 23}, Window{11, 3, 70, 20}, Window{5, 1, 5, 25},
                         Window{1, 1, 80, 25}}) {
    SCOPED_TRACE(testing::Message() << w.x1 << "," << w.y1 << "-" << w.x2 << "," << w.y2);
    TextScreen one, whole;
    int bellsOne = 0, bellsWhole = 0;
    one.onBell = [&] { ++bellsOne; };
    whole.onBell = [&] { ++bellsWhole; };
    for (TextScreen* s : {&one, &whole}) {
      s->Write("status row kept");  // outside the smaller windows
      s->SetWindow(w.x1, w.y1, w.x2, w.y2);
      s->SetAttribute(0x1E);
    }
    const TextScreen before = whole;
    whole.MarkAllClean();
    for (char c : text) one.Write(static_cast<uint8_t>(c));
    whole.Write(text);
    ExpectSameScreen(one, whole);
    EXPECT_EQ(bellsOne, bellsWhole);
    // The console redraws only marked cells: every change must be marked.
    for (int row = 1; row <= TextScreen::kRows; ++row)
      for (int column = 1; column <= TextScreen::kColumns; ++column)
        if (!(before.CellAt(column, row) == whole.CellAt(column, row))) {
          ASSERT_TRUE(whole.Dirty(column, row)) << column << "," << row;
        }
  }
}

// Rounds of door output with sequences of every kind, some broken off or
// unknown; each round ends with what stays on the screen.
std::vector<std::string> DoorRounds() {
  std::vector<std::string> rounds;
  for (int round = 0; round < 6; ++round) {
    std::string stream;
    for (int line = 0; line < 30; ++line) stream += "line " + std::to_string(line) + "\r\n";
    stream += "plain text that runs on and on past the edge of the window, wrapping\r\n";
    stream += "\x1b[2J\x1b[0;1;33;44mMenu\x1b[0;5;37;40m (B)\tValidate\r\n";
    stream += "\x1b[5;10H\xDB\xDB\x1b[3C\xB1\x1b[1A\x1b[2Bz\x1b[4D\x1b[K";
    stream += "\x1b[s\x1b[1;60HTime left: 42\x1b[u\x1b[31mred\x1b[m";
    stream += std::string(100 + round, 'w') + "\x08\x7f\x0c" + std::string("\0", 1);
    stream += "\x1bX\x1b\x1b[32mgreen\x1b[9;9H\x1b[;5Hq\x1b[7x\x1b[12;";
    stream += round % 2 ? "3Hat\tend" : "\x1b[1;1Hx\x08\x08y\x7fz";
    // Colour sequences as long as a pending sequence may be, and longer.
    stream += "\x1b[" + std::string(251, '0') + ";1mkept\x1b[" + std::string(260 + round, '0') + ";1;31mcut";
    rounds.push_back(stream);
  }
  return rounds;
}

TEST(OutputRunsTest, LocalPutTextMatchesLocalPutCharWhereverTheTextIsCut) {
  const std::vector<std::string> rounds = DoorRounds();
  for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}, size_t{100000}}) {
    SCOPED_TRACE(piece);
    TextScreen expected, screen;
    expected.SetWindow(1, 1, 80, 23);
    screen.SetWindow(1, 1, 80, 23);
    door::LocalAnsiState expectedState, state;
    for (const std::string& round : rounds) {
      for (char c : round) door::LocalPutChar(expected, expectedState, static_cast<uint8_t>(c));
      for (size_t at = 0; at < round.size(); at += piece)
        door::LocalPutText(screen, state, std::string_view(round).substr(at, piece));
      ExpectSameScreen(expected, screen);
      EXPECT_EQ(state.Phase, expectedState.Phase);
      EXPECT_EQ(state.Parameters, expectedState.Parameters);
      EXPECT_EQ(state.SavedColumn, expectedState.SavedColumn);
      EXPECT_EQ(state.SavedRow, expectedState.SavedRow);
    }
  }
}

// Colour codes read in one go where a code is short, the long way where it
// is not: each code at every distance from the text's end (the short reading
// looks at a fixed number of bytes), cut off before its end, and drawn up to
// the window's edge, must come out as character by character.
TEST(OutputRunsTest, ColourCodesAtOnceMatchEachCharacterWhereverTheyFall) {
  const std::vector<std::string> parameters = {
      "1;33", "0;1;33;40", "33", "5", "0", "47", "48", "99", "100", "255", "65535", "65536", "07", "007",
      "1;;5", ";5", "1;", "0;1;2;3;4;5;6;7", "0;1;2;3;4;5;6;7;", "0;1;2;3;4;5;6;7;8", "01;05;31;41;44",
      // Numbers that start and end at the last places the short reading takes.
      "0;1;2;3;4;5;6;78", "11;22;33;44;55;6", "11;22;33;44;55;66", "1;2;3;4;5;6;7;47", "1;2;3;4;5;6;7;477"};
  for (const std::string& code : parameters) {
    for (const char final : {'m', 'H', 'J'}) {
      for (int column : {1, 79, 80}) {
        // The short reading looks at eighteen bytes from the ESC.
        for (size_t trailing = 0; trailing <= 17; ++trailing) {
          for (const bool cut : {false, true}) {
            std::string text = std::string(static_cast<size_t>(column - 1), '\xB0');
            text += "\x1b[" + code;
            if (!cut) text += std::string(1, final) + std::string(trailing, '\xDB');
            SCOPED_TRACE(testing::Message() << "code " << code << final << " column " << column << " trailing "
                                            << trailing << (cut ? " cut" : ""));
            TextScreen start;
            start.SetWindow(1, 1, 80, 23);
            start.SetAttribute(0x1E);
            testing_support::ExpectWholeTextAsEachCharacter(start, text);
          }
        }
      }
    }
  }
}

// A tab: blanks up to the next multiple of eight, or up to the window's
// edge, where the row wraps and the tab ends; from every column of windows
// whose width is and is not a multiple of eight.
TEST(OutputRunsTest, TabGoesToTheNextStopOrWrapsAtTheEdge) {
  for (const Window w : {Window{1, 1, 80, 23}, Window{11, 3, 70, 20}, Window{5, 1, 17, 25}, Window{5, 1, 9, 25},
                         Window{40, 2, 40, 5}}) {
    for (int column = 1; column <= w.x2 - w.x1 + 1; ++column) {
      SCOPED_TRACE(testing::Message() << w.x1 << "-" << w.x2 << " column " << column);
      TextScreen expected, screen;
      for (TextScreen* s : {&expected, &screen}) {
        s->SetWindow(w.x1, w.y1, w.x2, w.y2);
        s->SetAttribute(0x1E);
        s->Write(std::string(static_cast<size_t>(column - 1), 'x'));
      }
      // One blank at a time until the column is a tab stop.
      do {
        expected.Write(' ');
      } while ((expected.CursorColumn() - 1) % 8 != 0);
      door::LocalAnsiState state;
      door::LocalPutText(screen, state, "\tz");
      expected.Write('z');
      ExpectSameScreen(expected, screen);
    }
  }
}

class PortSendTextTest : public ::testing::Test {
 protected:
  void SetUp() override { door::PortOpen(door, 1); }
  static int64_t TicksAt(int64_t milliseconds) { return milliseconds * 1193182 / 65536 / 1000; }
  FakeHost fake;
  door::DoorContext door{fake};
};

TEST_F(PortSendTextTest, SendsEveryCharacterInOrder) {
  std::string text;
  for (int i = 0; i < 3 * static_cast<int>(door::kSendPiece) + 5; ++i)
    text += static_cast<char>(i % 256);
  door::PortSendText(door, text);
  EXPECT_EQ(fake.line.sent, text);
  door::PortSendText(door, "");
  EXPECT_EQ(fake.line.sent, text);
}

TEST_F(PortSendTextTest, XoffHoldsTheTextUntilXon) {
  fake.line.Arrive("\x13");
  fake.line.Arrive("\x11", 5000);
  fake.Advance(0);
  door::PortSendText(door, "held text");
  EXPECT_EQ(fake.line.sent, "held text");
  ASSERT_FALSE(fake.line.sendTimes.empty());
  EXPECT_GE(fake.line.sendTimes.front(), 5000);
  EXPECT_GE(fake.line.flushes, 1);  // what came before went out before the wait
}

// A text and what follows it go as one text: the flow control is looked
// at before every kSendPiece characters of the two together, so an XOFF
// that comes while a piece goes out holds everything after that piece,
// wherever the first part ends.
TEST_F(PortSendTextTest, AnXoffHoldsWhatFollowsThePieceItCameIn) {
  struct Case {
    size_t text, more;
    size_t xoffAfter;  // bytes sent when the XOFF comes
  };
  const size_t piece = door::kSendPiece;
  for (const Case c : {Case{100, 20, 1}, Case{100, 20, 119}, Case{piece - 6, 20, 3}, Case{piece, 20, 3},
                       Case{piece + 44, 300, piece + 4}, Case{0, 300, 5}, Case{2 * piece + 88, 0, piece},
                       Case{20, 2 * piece + 7, piece + 1}}) {
    SCOPED_TRACE(testing::Message() << c.text << " + " << c.more << ", XOFF after " << c.xoffAfter);
    std::string text, more;
    for (size_t i = 0; i < c.text; ++i) text += static_cast<char>('a' + i % 26);
    for (size_t i = 0; i < c.more; ++i) more += static_cast<char>('A' + i % 26);
    // Nothing left from the case before: no XOFF, no XON still to come.
    fake.line.incoming.clear();
    fake.line.onByte(door::kXon);
    fake.line.sent.clear();
    fake.line.sendTimes.clear();
    const int64_t xonAt = fake.NowMilliseconds() + 5000;
    fake.line.onSend = [&](testing_support::FakeLine& line) {
      if (line.sent.size() == c.xoffAfter) {
        line.onByte(door::kXoff);
        line.Arrive(std::string(1, static_cast<char>(door::kXon)), xonAt);
      }
    };
    door::PortSendText(door, text, more);
    EXPECT_EQ(fake.line.sent, text + more);
    const size_t beforeXon = static_cast<size_t>(
        std::count_if(fake.line.sendTimes.begin(), fake.line.sendTimes.end(), [&](int64_t t) { return t < xonAt; }));
    EXPECT_EQ(beforeXon, std::min(c.text + c.more, (c.xoffAfter + piece - 1) / piece * piece));
  }
}

TEST_F(PortSendTextTest, CtsHeldLowDropsEachCharacterAfterItsBudget) {
  fake.line.clearToSend = false;
  const int64_t startTicks = TicksAt(fake.NowMilliseconds());
  door::PortSendText(door, "ab");
  EXPECT_EQ(TicksAt(fake.NowMilliseconds()) - startTicks, 2 * 2160);
  EXPECT_EQ(fake.line.sent, "");
  fake.line.clearToSend = true;
  door::PortSendText(door, "cd");
  EXPECT_EQ(fake.line.sent, "cd");
}

TEST_F(PortSendTextTest, NothingGoesToAClosedPort) {
  door::PortClose(door);
  fake.line.sent.clear();
  door::PortSendText(door, "lost");
  EXPECT_EQ(fake.line.sent, "");
}

std::string ReadAll(int fd, size_t count) {
  std::string got;
  char buffer[4096];
  while (got.size() < count) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// A stream line over a socket takes bytes in bulk as it takes them one by
// one: plain on an inherited descriptor, 255 doubled on a telnet socket;
// pieces of every length from one to six, so that some fill the output
// buffer exactly and some run over into the next, and 255s alone, two
// together and at either end of a piece.
TEST(OutputRunsTest, StreamLineSendBytesMatchesSend) {
  const std::string bytes("\xFF" "ab\xFF\xFF" "c", 6);
  for (const std::string prefix : {"fd:", "telnet:"}) {
    SCOPED_TRACE(prefix);
    const bool telnet = prefix == "telnet:";
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    setenv("TMARK_COM4", (prefix + std::to_string(fds[0])).c_str(), 1);
    host::OpenedLine opened = host::OpenLineBackend(4, "", [] {});
    unsetenv("TMARK_COM4");
    ASSERT_TRUE(opened.ok()) << opened.error();
    std::unique_ptr<host::SerialLine> line = std::move(*opened);
    if (telnet) ReadAll(fds[1], 9);  // the greeting
    // Read as it comes, so the line never waits on a full socket.
    std::string received;
    std::thread reader([&received, fd = fds[1]] { received = ReadAll(fd, SIZE_MAX); });
    // More than one output chunk (64 KB), so the bulk path also flushes by
    // itself.
    auto onTheLine = [telnet](std::string_view sent) {
      std::string out;
      for (char c : sent) out += telnet && c == '\xFF' ? std::string(2, c) : std::string(1, c);
      return out;
    };
    const auto* const data = reinterpret_cast<const uint8_t*>(bytes.data());
    std::string expected;
    for (int i = 0; i < 40000; ++i) {
      const size_t length = 1 + static_cast<size_t>(i % 6 + i / 7 % 5) % 6;
      line->SendBytes(data, length);
      expected += onTheLine(bytes.substr(0, length));
    }
    // One byte, and a text with its line end, the way the port sends them.
    line->Send(0xFF);
    line->SendJoined(data, 4, data + 4, 2);
    expected += onTheLine("\xFF") + onTheLine(bytes);
    line->Flush();
    line.reset();
    // The door's end says it is done, so a byte gone missing ends the read
    // short instead of leaving it waiting.
    shutdown(fds[0], SHUT_WR);
    reader.join();
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_EQ(received, expected);
    close(fds[1]);
  }
}

}  // namespace
