// The numbered list of the phone database: header, colours, and the pause
// before records 10, 20, ...

#include <gtest/gtest.h>

#include <string>

#include "editor/phone_list.h"
#include "editor_test_fixture.h"
#include "shared/phone_database.h"

namespace {

using editor_testing::PhoneRecord;
using editor_testing::ReadFileBytes;
using editor_testing::WindowText;
using editor_testing::WriteFileBytes;

// The remainder keeps the digits to at most four, so the padding count 4 - size never drops below
// zero: 7 gives "555-000-0007", 25 gives "555-000-0025".
std::string NumberOf(int counter) {
  const std::string digits = std::to_string(counter % 10000);
  return "555-000-" + std::string(4 - digits.size(), '0') + digits;
}

// Record n holds NumberOf(n), counted from 1, so Records() can rebuild the expected lines from the
// counters alone.
void WritePhoneFile(int records) {
  std::string bytes;
  for (int counter = 1; counter <= records; ++counter) bytes += PhoneRecord(NumberOf(counter));
  WriteFileBytes("PHONE.DAT", bytes);
}

// The leading newline stands for the blank first row of the window; the rule of 15 is as wide as
// "#  Phone Number".
std::string Header(int count) {
  return "\nEntries: " + std::to_string(count) + "\n#  Phone Number\n" + std::string(15, '\xCD') +
         "\n";
}

// Both ends are included: Records(10, 19) is ten lines.
std::string Records(int first, int last) {
  std::string text;
  for (int counter = first; counter <= last; ++counter)
    text += std::to_string(counter) + ") " + NumberOf(counter) + "\n";
  return text;
}

class PhoneListTest : public editor_testing::EditorTest {
 protected:
  void SetUp() override {
    // Window row n is screen row n + 5 from here on, which the CellAt checks below have to add
    // themselves.
    fake.Screen().SetWindow(1, 6, 80, 23);
  }
  // A failed ASSERT returns from Show only; the calling test still runs its own checks.
  void Show() {
    shared::PhoneDatabase database(fake.Files());
    ASSERT_EQ(database.Open(shared::PhoneDatabaseMode::kEditor), 0);
    editor::ShowPhoneList(fake, database);
    ASSERT_EQ(database.Close(), 0);
  }
};

TEST_F(PhoneListTest, TwentyFiveRecordsPauseBeforeTenAndTwenty) {
  WritePhoneFile(25);
  // The "a" and "b" answer the two pauses, and "#" must still be unread at the end.
  fake.TypeKeys("ab#");
  Show();

  ASSERT_EQ(windowAtKeyRead.size(), 2u);
  EXPECT_EQ(windowAtKeyRead[0], Header(25) + Records(1, 9) + "\n<ENTER>\n");
  EXPECT_EQ(windowAtKeyRead[1], Header(25) + Records(10, 19) + "\n<ENTER>\n");
  EXPECT_EQ(WindowText(fake), Header(25) + Records(20, 25));
  EXPECT_EQ(fake.ReadKey(), '#');  // nothing waits after the last record
}

// A door's claim that was left unfinished (the door ended between the claim
// and the upgrade) is listed as such, in light red after its number.
TEST_F(PhoneListTest, AnUnfinishedClaimIsListedAsOne) {
  WriteFileBytes("PHONE.DAT", PhoneRecord(NumberOf(1)) + '\x8C' + PhoneRecord(NumberOf(2)).substr(1));
  Show();
  EXPECT_EQ(WindowText(fake), Header(2) + Records(1, 1) + "2) " + NumberOf(2) + " (unfinished claim)\n");
  EXPECT_EQ(fake.Screen().CellAt(16, 11).attribute, 0x0C);
}

TEST_F(PhoneListTest, PausesOnlyBeforeEveryTenthRecord) {
  const struct {
    int records;
    size_t pauses;
  } cases[] = {{1, 0}, {9, 0}, {10, 1}, {19, 1}, {20, 2}, {30, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.records);
    WritePhoneFile(c.records);
    windowAtKeyRead.clear();
    // One blank per expected pause. A pause too many would swallow the "#", and one too few would
    // leave a blank in front of it.
    fake.TypeKeys(std::string(c.pauses, ' ') + "#");
    Show();
    EXPECT_EQ(windowAtKeyRead.size(), c.pauses);
    EXPECT_EQ(fake.ReadKey(), '#');
  }
}

TEST_F(PhoneListTest, FreshDatabaseListsItsFreeSlot) {
  Show();
  EXPECT_EQ(ReadFileBytes("PHONE.DAT"), PhoneRecord("000-000-0000"));
  EXPECT_EQ(WindowText(fake),
            "\nEntries: 1\n#  Phone Number\n" + std::string(15, '\xCD') + "\n1) 000-000-0000\n");
  // Count in red, headings in yellow, counter in white, number in cyan.
  EXPECT_EQ(fake.Screen().CellAt(1, 7).attribute, 0x04);
  EXPECT_EQ(fake.Screen().CellAt(1, 8).attribute, 0x0E);
  EXPECT_EQ(fake.Screen().CellAt(1, 9).attribute, 0x0E);
  EXPECT_EQ(fake.Screen().CellAt(1, 10).attribute, 0x0F);
  EXPECT_EQ(fake.Screen().CellAt(4, 10).attribute, 0x03);
}

TEST_F(PhoneListTest, FileOfNoRecordsWritesNothing) {
  // An empty file differs from a missing one: no free slot is listed, and even the text already in
  // the window stays.
  WriteFileBytes("PHONE.DAT", "");
  fake.Screen().Write("before");
  Show();
  EXPECT_EQ(WindowText(fake), "before\n");
  EXPECT_TRUE(windowAtKeyRead.empty());
}

}  // namespace
