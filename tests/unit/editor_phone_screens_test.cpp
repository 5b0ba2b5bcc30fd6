// Adding and deleting numbers: free slots reused, duplicates refused, absent
// numbers reported, N leaving the file alone.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "editor/phone_screens.h"
#include "shared/phone_database.h"
#include "editor_test_fixture.h"

namespace {

using editor_testing::PhoneRecord;
using editor_testing::ReadFileBytes;
using editor_testing::WindowText;
using editor_testing::WriteFileBytes;

const std::string kFree = "000-000-0000";
const std::string kAlice = "212-555-0100";
const std::string kBob = "312-555-0199";

std::string Records(std::initializer_list<std::string> numbers) {
  std::string bytes;
  for (const std::string& number : numbers) bytes += PhoneRecord(number);
  return bytes;
}

std::string Digits(const std::string& number) {
  std::string digits;
  for (char c : number)
    if (c != '-') digits += c;
  return digits;
}

class PhoneScreensTest : public editor_testing::EditorTest {
 protected:
  void SetUp() override {
    fake.Screen().SetWindow(1, 6, 80, 23);
  }
  // The window while the editor waited for the key typed `fromEnd` keys
  // before the last one.
  const std::string& Seen(size_t fromEnd) const {
    return windowAtKeyRead[windowAtKeyRead.size() - 1 - fromEnd];
  }
};

TEST_F(PhoneScreensTest, AddFillsTheFirstFreeSlotThenAppends) {
  WriteFileBytes("PHONE.DAT", Records({kAlice, kFree, kBob, kFree}));
  fake.TypeKeys(Digits("415-555-0001") + "y");
  fake.TypeKeys(Digits("415-555-0002") + "Y");
  fake.TypeKeys(Digits("415-555-0003") + "y\x1b");
  editor::AddPhoneNumbers(fake);

  EXPECT_EQ(ReadFileBytes("PHONE.DAT"),
            Records({kAlice, "415-555-0001", kBob, "415-555-0002", "415-555-0003"}));
  // The last pass lists the result before the prompt.
  EXPECT_NE(Seen(0).find("Entries: 5\n"), std::string::npos);
  EXPECT_NE(Seen(0).find("2) 415-555-0001\n"), std::string::npos);
  EXPECT_NE(Seen(0).find("\nEnter Phone Number To Add [ESC Quits]:"), std::string::npos);
}

TEST_F(PhoneScreensTest, AddConfirmationShowsTheNumberAndTakesOnlyYOrN) {
  WriteFileBytes("PHONE.DAT", Records({kAlice}));
  // Enter, Alt-2 (79h, "y") and keypad + (4Eh, "N") answer nothing.
  fake.TypeKeys(Digits(kBob) + "\rx");
  fake.TypeScan(0x79);
  fake.TypeScan(0x4E);
  fake.TypeKeys("n\x1b");
  editor::AddPhoneNumbers(fake);

  EXPECT_EQ(ReadFileBytes("PHONE.DAT"), Records({kAlice}));
  const std::string confirmation = "\n" + kBob + "\n\nIs This Correct [Y/n]?\n";
  EXPECT_EQ(Seen(7), confirmation);  // at the Enter
  EXPECT_EQ(Seen(1), confirmation);  // at the n
}

TEST_F(PhoneScreensTest, AddRefusesANumberAlreadyThere) {
  const std::string before = Records({kFree, kAlice});
  WriteFileBytes("PHONE.DAT", before);
  fake.TypeKeys(Digits(kAlice) + "y \x1b");
  editor::AddPhoneNumbers(fake);

  EXPECT_EQ(ReadFileBytes("PHONE.DAT"), before);
  EXPECT_EQ(Seen(1), "\n" + kAlice + "\n\nIs This Correct [Y/n]? Y" + kAlice +
                         " Already Exists In DataBase!\n<ENTER>\n");
}

TEST_F(PhoneScreensTest, AFullDatabaseSaysSoAndAddsNothing) {
  std::string full;
  for (int i = 0; i < 32767; ++i) full += PhoneRecord(kAlice);
  WriteFileBytes("PHONE.DAT", full);
  // A key for each "<ENTER>" of the list, the number, yes; the script ends
  // at the wait after the message.
  fake.TypeKeys(std::string(32767 / 10, ' ') + Digits(kBob) + "y");
  EXPECT_THROW(editor::AddPhoneNumbers(fake), testing_support::FakeHostStarved);
  EXPECT_EQ(ReadFileBytes("PHONE.DAT"), full);
  EXPECT_EQ(WindowText(fake), "\n" + kBob + "\n\nIs This Correct [Y/n]? Y" + kBob +
                                  " Was Not Added, The DataBase Is Full!\n<ENTER>\n");
  EXPECT_EQ(fake.Screen().CellAt(25, 9).attribute, 0x8B);
  EXPECT_EQ(fake.beeps, 1);
}

TEST_F(PhoneScreensTest, RefusedNumberBlinksInLightCyan) {
  WriteFileBytes("PHONE.DAT", Records({kAlice}));
  fake.TypeKeys(Digits(kAlice) + "y");  // the script ends at the "<ENTER>" wait
  EXPECT_THROW(editor::AddPhoneNumbers(fake), testing_support::FakeHostStarved);
  EXPECT_EQ(fake.Text(24, 9, 2), "Y2");
  EXPECT_EQ(fake.Screen().CellAt(24, 9).attribute, 0x0F);
  EXPECT_EQ(fake.Screen().CellAt(25, 9).attribute, 0x8B);
  EXPECT_EQ(fake.Screen().CellAt(36, 9).attribute, 0x8B);
  EXPECT_EQ(fake.Screen().CellAt(37, 9).attribute, 0x0F);
  EXPECT_EQ(fake.beeps, 1);
  EXPECT_EQ(fake.delays, (std::vector<uint32_t>{150, 50, 150, 50}));
}

TEST_F(PhoneScreensTest, EscAfterADigitStartsAgainAndEscFirstLeaves) {
  const std::string before = Records({kAlice});
  WriteFileBytes("PHONE.DAT", before);
  fake.TypeKeys("41\x1b\x1b");
  editor::AddPhoneNumbers(fake);
  EXPECT_EQ(ReadFileBytes("PHONE.DAT"), before);
  // The list and prompt were drawn again after the first Esc.
  EXPECT_EQ(Seen(0), Seen(3));
  EXPECT_NE(Seen(0).find("1) " + kAlice), std::string::npos);
}

TEST_F(PhoneScreensTest, DeleteTurnsTheRecordIntoAFreeSlot) {
  WriteFileBytes("PHONE.DAT", Records({kAlice, kBob, kBob}));
  fake.TypeKeys(Digits(kBob) + "\r");
  fake.TypeScan(0x79);
  fake.TypeKeys("y\x1b");
  editor::DeletePhoneNumbers(fake);

  // Only the first match is cleared.
  EXPECT_EQ(ReadFileBytes("PHONE.DAT"), Records({kAlice, kFree, kBob}));
  EXPECT_NE(Seen(4).find("[Esc Quits]: " + kBob + "\n\nAre You Sure You Want To Clear " + kBob +
                         " [Y/n]?:"),
            std::string::npos);
  EXPECT_NE(Seen(0).find("2) " + kFree), std::string::npos);
  EXPECT_NE(Seen(0).find("\nEnter Phone Number To Remove: [Esc Quits]:"), std::string::npos);
}

TEST_F(PhoneScreensTest, DeleteAnsweredNLeavesTheFileAlone) {
  const std::string before = Records({kAlice, kBob});
  WriteFileBytes("PHONE.DAT", before);
  fake.TypeKeys(Digits(kAlice) + "n\x1b");
  editor::DeletePhoneNumbers(fake);
  EXPECT_EQ(ReadFileBytes("PHONE.DAT"), before);
}

TEST_F(PhoneScreensTest, DeleteReportsAnAbsentNumber) {
  const std::string before = Records({kAlice});
  WriteFileBytes("PHONE.DAT", before);
  fake.TypeKeys(Digits(kBob) + " \x1b");
  editor::DeletePhoneNumbers(fake);

  EXPECT_EQ(ReadFileBytes("PHONE.DAT"), before);
  EXPECT_NE(Seen(1).find("[Esc Quits]: " + kBob + "\n\n\n" + kBob + " Was Not Found\n<ENTER>\n"),
            std::string::npos);
}

// A second editor on the same PHONE.DAT changes it while this one waits for
// its Y: the write goes by what the file now says, with the editor's own
// words for a number that is gone or already there.
TEST_F(PhoneScreensTest, ASecondEditorChangesTheFileWhileThisOneWaitsForY) {
  const std::string kCarol = "617-555-0123";
  struct Case {
    const char* race;
    std::string before;
    std::function<void()> run;  // this editor's action
    std::function<void(shared::PhoneDatabase&)> other;  // the second editor's, at the Y
    std::string after;
    std::string seen;  // the window at the key read after the Y
  } cases[] = {
      {"the number deleted, and another added in its slot", Records({kAlice, kBob}),
       [this] { editor::DeletePhoneNumbers(fake); },
       [&](shared::PhoneDatabase& other) {
         ASSERT_TRUE(other.ClearPhoneNumber(kAlice).value_or(false));
         ASSERT_EQ(other.StorePhoneNumber(kCarol).value_or(shared::PhoneWrite::kNoRoom), shared::PhoneWrite::kWritten);
       },
       Records({kCarol, kBob}),
       "Are You Sure You Want To Clear " + kAlice + " [Y/n]?:\n" + kAlice + " Was Not Found\n<ENTER>\n"},
      {"the same number added", Records({kBob}), [this] { editor::AddPhoneNumbers(fake); },
       [&](shared::PhoneDatabase& other) {
         ASSERT_EQ(other.StorePhoneNumber(kAlice).value_or(shared::PhoneWrite::kNoRoom),
                   shared::PhoneWrite::kWritten);
       },
       Records({kBob, kAlice}),
       "Is This Correct [Y/n]? Y" + kAlice + " Already Exists In DataBase!\n<ENTER>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.race);
    WriteFileBytes("PHONE.DAT", c.before);
    windowAtKeyRead.clear();
    bool raced = false;
    fake.onReadKey = [&](uint8_t key) {
      if (key != 'y' || raced) return;
      raced = true;
      shared::PhoneDatabase other(fake.Files());
      ASSERT_EQ(other.Open(shared::PhoneDatabaseMode::kEditor), host::kDosOk);
      c.other(other);
    };
    fake.TypeKeys(Digits(kAlice) + "y \x1b");
    c.run();
    fake.onReadKey = nullptr;
    EXPECT_TRUE(raced);
    EXPECT_EQ(ReadFileBytes("PHONE.DAT"), c.after);
    EXPECT_NE(Seen(1).find(c.seen), std::string::npos) << Seen(1);
  }
}

TEST_F(PhoneScreensTest, ViewCreatesAMissingFileAndWaits) {
  fake.TypeKeys(" ");
  editor::ViewPhoneNumbers(fake);
  EXPECT_EQ(ReadFileBytes("PHONE.DAT"), Records({kFree}));
  EXPECT_EQ(Seen(0), "\nEntries: 1\n#  Phone Number\n" + std::string(15, '\xCD') +
                         "\n1) 000-000-0000\n\n<ENTER>\n");
}

}  // namespace

// Another program holds PHONE.DAT's lock (a real flock of another open of
// the file): the editor says it waits, goes on once the lock is let go, and
// is left with Esc or Ctrl-C, back at the menu with nothing written.
TEST_F(PhoneScreensTest, AnotherProgramsLockIsWaitedForAndCanBeLeft) {
  struct Case {
    const char* what;
    std::function<void()> run;
    std::string typed;  // after the answer Y
    int releaseAfterWaits;  // 0: never
    std::string after;
  } cases[] = {
      {"add, the lock let go", [this] { editor::AddPhoneNumbers(fake); }, "\x1b", 20,
       Records({kBob, kAlice})},
      {"add, left with Esc", [this] { editor::AddPhoneNumbers(fake); }, "\x1b", 0, Records({kBob})},
      {"add, left with Ctrl-C", [this] { editor::AddPhoneNumbers(fake); }, "\x03", 0, Records({kBob})},
      {"delete, left with Esc", [this] { editor::DeletePhoneNumbers(fake); }, "\x1b", 0,
       Records({kBob})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes("PHONE.DAT", Records({kBob}));
    const int holder = ::open("PHONE.DAT", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    windowAtKeyRead.clear();
    const bool adding = std::string(c.what).rfind("add", 0) == 0;
    fake.TypeKeys(Digits(adding ? kAlice : kBob) + "y");
    // Typed while the editor waits; after a let-go lock it leaves the next pass.
    fake.TypeKeys(c.typed, fake.NowMilliseconds() + 5000);
    int waits = 0;
    std::string shown;
    fake.beforeEachWait = [&] {
      if (++waits == 2) shown = WindowText(fake);
      if (waits == c.releaseAfterWaits) ::flock(holder, LOCK_UN);
    };
    c.run();
    fake.beforeEachWait = nullptr;
    ::close(holder);
    EXPECT_NE(shown.find("Waiting For Another Program Using PHONE.DAT... [Esc Quits]"), std::string::npos)
        << shown;
    EXPECT_EQ(ReadFileBytes("PHONE.DAT"), c.after);
  }
}
