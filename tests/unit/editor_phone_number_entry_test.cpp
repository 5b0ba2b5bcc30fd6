// Typing a phone number: only digits and Esc count, the dashes come by
// themselves, Esc leaves or starts again.

#include <gtest/gtest.h>

#include "editor/phone_number_entry.h"
#include "editor_test_fixture.h"

namespace {

using editor::PhoneNumberEntry;
using Outcome = PhoneNumberEntry::Outcome;

struct Typed {
  const char* name;
  const char* keys;
  std::vector<uint8_t> scanCodesFirst;  // two-code keys typed before the keys
  Outcome outcome;
  const char* number;
  const char* echoed;  // what the window shows after the prompt
};

class ReadPhoneNumberTest : public ::testing::TestWithParam<Typed> {};

TEST_P(ReadPhoneNumberTest, TakesOnlyDigitsAndEsc) {
  const Typed& typed = GetParam();
  testing_support::FakeHost fake;
  fake.Screen().SetWindow(1, 6, 80, 23);
  fake.Screen().SetForeground(9);
  fake.Screen().Write("Prompt: ");
  // Two-code keys whose scan codes are digits and Esc: Alt-B (30h), Alt-N
  // (31h) and 1Bh must not be taken for "0", "1" or Esc.
  for (uint8_t scan : typed.scanCodesFirst) fake.TypeScan(scan);
  fake.TypeKeys(typed.keys);
  fake.TypeKeys("#");  // a key after the number stays unread

  const PhoneNumberEntry entry = editor::ReadPhoneNumber(fake);

  EXPECT_EQ(entry.outcome, typed.outcome);
  EXPECT_EQ(entry.number, typed.number);
  const std::string shown = "Prompt: " + std::string(typed.echoed) + " ";
  EXPECT_EQ(fake.Text(1, 6, static_cast<int>(shown.size())), shown);
  ASSERT_TRUE(fake.KeyPressed());
  EXPECT_EQ(fake.ReadKey(), '#');
}

INSTANTIATE_TEST_SUITE_P(
    Entry, ReadPhoneNumberTest,
    ::testing::Values(
        Typed{"Digits", "5551234567", {}, Outcome::kNumber, "555-123-4567", "555-123-4567"},
        Typed{"OtherKeysIgnored",
              "a5B5-5 1x2\r3\b4567",
              {},
              Outcome::kNumber,
              "555-123-4567",
              "555-123-4567"},
        Typed{"TwoCodeKeysIgnored",
              "0001112222",
              {0x30, 0x31, 0x1B},
              Outcome::kNumber,
              "000-111-2222",
              "000-111-2222"},
        Typed{"EscFirstLeaves", "\x1b", {}, Outcome::kLeave, "", ""},
        Typed{"EscAfterIgnoredKeysLeaves", "x\x1b", {0x3B}, Outcome::kLeave, "", ""},
        Typed{"EscAfterThreeStartsAgain", "123\x1b", {}, Outcome::kStartAgain, "", "123-"},
        Typed{"EscAfterNineStartsAgain",
              "123456789\x1b",
              {},
              Outcome::kStartAgain,
              "",
              "123-456-789"}),
    [](const ::testing::TestParamInfo<Typed>& info) { return std::string(info.param.name); });

TEST(ReadPhoneNumber, EchoesInWhiteOnBlackFromTheFirstKey) {
  testing_support::FakeHost fake;
  fake.Screen().SetForeground(14);
  fake.Screen().SetBackground(1);
  fake.TypeKeys("2125550000");
  editor::ReadPhoneNumber(fake);
  for (int column = 1; column <= 12; ++column)
    EXPECT_EQ(fake.Screen().CellAt(column, 1).attribute, 0x0F) << "column " << column;
  EXPECT_EQ(fake.Text(1, 1, 12), "212-555-0000");
}

TEST(ReadPhoneNumber, EscFirstStillLeavesWhiteOnBlack) {
  testing_support::FakeHost fake;
  fake.Screen().SetForeground(9);
  fake.TypeKeys("\x1b");
  editor::ReadPhoneNumber(fake);
  EXPECT_EQ(fake.Screen().Attribute(), 0x0F);
}

}  // namespace
