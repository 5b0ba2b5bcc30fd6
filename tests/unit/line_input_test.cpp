/*
 * Feeds scripted keys to host::ReadConsoleLine on a fake host and compares the returned string,
 * and in several tests the echo on the screen. Keys are queued before the read, which then
 * consumes them up to Enter. The prompt from SetUp fills columns 1-6 of row 1, so typed text
 * starts in column 7.
 */
#include "host/line_input.h"

#include <gtest/gtest.h>

#include "support/fake_host.h"

namespace {

class LineInputTest : public ::testing::Test {
 protected:
  void SetUp() override { fake.Screen().Write("Name: "); }
  // The text of row 1 after the prompt.
  std::string Typed(int length) { return fake.Text(7, 1, length); }

  testing_support::FakeHost fake;
};

TEST_F(LineInputTest, EchoesAndEndsAtEnter) {
  fake.TypeKeys("Jo Smith\r");
  EXPECT_EQ(host::ReadConsoleLine(fake), "Jo Smith");
  EXPECT_EQ(Typed(9), "Jo Smith ");
  // Enter moves to the start of the next line.
  EXPECT_EQ(fake.Screen().CursorColumn(), 1);
  EXPECT_EQ(fake.Screen().CursorRow(), 2);
}

TEST_F(LineInputTest, EnterAloneGivesAnEmptyLine) {
  fake.TypeKeys("\r");
  EXPECT_EQ(host::ReadConsoleLine(fake), "");
}

TEST_F(LineInputTest, BackspaceErasesTheLastCharacter) {
  // Two erasures leave a, and x lands in column 8. The blank expected in column 9 shows that c was
  // wiped from the screen too.
  fake.TypeKeys("abc\b\bx\r");
  EXPECT_EQ(host::ReadConsoleLine(fake), "ax");
  EXPECT_EQ(Typed(4), "ax  ");
}

TEST_F(LineInputTest, BackspaceOnAnEmptyLineLeavesThePromptAlone) {
  fake.TypeKeys("\b\ba\b\bb\r");
  EXPECT_EQ(host::ReadConsoleLine(fake), "b");
  EXPECT_EQ(fake.Text(1, 1, 8), "Name: b ");
}

TEST_F(LineInputTest, TwoCodeKeysAreDropped) {
  fake.TypeKeys("a");
  fake.TypeScan(0x3B);  // F1
  fake.TypeScan(0x0D);  // a scan code that looks like Enter
  fake.TypeScan(0x08);  // and one that looks like Backspace
  fake.TypeKeys("b\r");
  EXPECT_EQ(host::ReadConsoleLine(fake), "ab");
  EXPECT_EQ(Typed(3), "ab ");
}

TEST_F(LineInputTest, TypingBeyondTheLongestLineIsIgnored) {
  // With a limit of 3, d, e and f are not stored, so the single backspace removes c and x takes
  // its place.
  fake.TypeKeys("abcdef\bx\r");
  EXPECT_EQ(host::ReadConsoleLine(fake, 3), "abx");
  EXPECT_EQ(Typed(4), "abx ");
}

TEST_F(LineInputTest, TakesLongLines) {
  const std::string longLine(200, 'n');
  fake.TypeKeys(longLine + "\r");
  EXPECT_EQ(host::ReadConsoleLine(fake), longLine);
}

TEST_F(LineInputTest, KeepsCp437Characters) {
  fake.TypeKeys("\x82\xE1\r");
  EXPECT_EQ(host::ReadConsoleLine(fake), "\x82\xE1");
  EXPECT_EQ(fake.Screen().CellAt(7, 1).character, 0x82);
}

}  // namespace
