// The writes of a validation against locks that other programs hold, a
// claim that a killed door left unfinished, and the sysop's hand-back, on
// the in-memory file system and the virtual clock.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "door/runtime/lock_wait.h"
#include "door/validation/door_program.h"
#include "door/validation/validation.h"
#include "host/program_exit.h"
#include "support/fake_file_system.h"
#include "validation_board.h"

namespace {

using namespace validation_testing;

constexpr char kNumber[] = "555-246-8100";  // the fixture caller's
const std::string kPhone = PhoneRecords({"000-000-0000", "555-111-2222"});
constexpr char kValidatedLine[] = "\xFE 03-07-96 JOHN DOE Validated=Yes NewSec=20 \r\n";

// A claim of the caller's number that its door never finished.
std::string UnfinishedRecord() { return '\x8C' + PhoneRecord(kNumber).substr(1); }

class ValidationWritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files.AddFile("/board/TMARK.CFG", ReadFileBytes(FixturePath("TMARK.CFG")));
    files.AddFile("/board/SFDOORS.DAT", doorInfo);
    files.AddFile("/board/PHONE.DAT", kPhone);
    files.AddFile("/board/TMARK.LOG", "");
    fake.UseFiles(files);
  }
  // From the eligibility check on; the press-Enter prompts answered.
  std::optional<int> Validate(int32_t baudRate = 0) { return Validate(door, baudRate); }
  std::optional<int> Validate(door::ValidationContext& door, int32_t baudRate = 0) {
    SignOn(door, baudRate);
    fake.TypeKeys("\r\r\r");
    notMadeShown = false;
    fake.beforeEachKeyRead = [this] { notMadeShown = notMadeShown || ScreenShows("Upgrade Not Made!"); };
    return ExitCodeOf(fake, [&] {
      door::CheckEligibility(door);
      door::RunValidation(door);
    });
  }
  // A case of a table: the board's files afresh, `lockedFile`'s lock held
  // by another program, no pauses counted yet.
  void StartCaseHolding(const char* lockedFile) {
    SetUp();
    files.HoldLock(lockedFile);
    lockPauses = 0;
  }
  // The 100 ms pauses of the waits for locks, counted; `release` runs
  // before each.
  void CountLockPauses(std::function<void(int pauses)> release = nullptr) {
    fake.beforeEachDelay = [this, release](uint32_t milliseconds) {
      if (milliseconds != host::kLockRetryMilliseconds) return;
      ++lockPauses;
      if (release) release(lockPauses);
    };
  }
  bool ScreenShows(const std::string& text) {
    for (int row = 1; row <= 25; ++row)
      if (fake.Row(row).find(text) != std::string::npos) return true;
    return false;
  }
  bool NoticeSays(const std::string& text) {
    for (const std::string& notice : fake.notices)
      if (notice.find(text) != std::string::npos) return true;
    return false;
  }
  void ExpectNothingChanged() {
    EXPECT_EQ(files.Contents("/board/PHONE.DAT"), kPhone);
    EXPECT_EQ(files.Contents("/board/SFDOORS.DAT"), doorInfo);
    EXPECT_EQ(files.Contents("/board/TMARK.LOG"), "");
  }

  const std::string doorInfo = ReadFileBytes(FixturePath("SFDOORS.DAT"));
  testing_support::FakeFileSystem files;
  WatchedHost fake;
  door::ValidationContext door{fake};
  int lockPauses = 0;
  bool notMadeShown = false;  // at a prompt of the last Validate
};

// Another program's lock is waited for, not in the system but in pauses
// of the door's watch, and at most 30 s on the clock.
TEST_F(ValidationWritesTest, ALockLetGoWithinTheBoundIsWaitedFor) {
  for (const char* name : {"/board/PHONE.DAT", "/board/TMARK.LOG"}) {
    SCOPED_TRACE(name);
    StartCaseHolding(name);
    door::ValidationContext fresh{fake};
    CountLockPauses([&](int pauses) {
      if (pauses == 50) files.ReleaseLock(name);
    });
    const int64_t start = fake.NowMilliseconds();
    EXPECT_EQ(Validate(fresh), 0);
    EXPECT_EQ(lockPauses, 50);
    EXPECT_GE(fake.NowMilliseconds() - start, 5000);
    EXPECT_EQ(files.Contents("/board/PHONE.DAT"), kPhone + PhoneRecord(kNumber));
    EXPECT_EQ(files.Contents("/board/TMARK.LOG"), kValidatedLine);
    EXPECT_FALSE(files.Locked("/board/PHONE.DAT"));
    EXPECT_FALSE(files.Locked("/board/TMARK.LOG"));
  }
}

TEST_F(ValidationWritesTest, ALockHeldPastTheBoundStopsTheValidationAndChargesNoClaim) {
  struct Case {
    const char* file;
    const char* name;
  } cases[] = {{"/board/PHONE.DAT", "PHONE.DAT"}, {"/board/TMARK.LOG", "TMARK.LOG"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    StartCaseHolding(c.file);
    door::ValidationContext fresh{fake};
    CountLockPauses();
    fake.notices.clear();
    fake.line.sent.clear();
    EXPECT_EQ(Validate(fresh, 2400), 0);
    EXPECT_EQ(lockPauses, 300);  // 30 s in pauses of 100 ms
    ExpectNothingChanged();
    EXPECT_NE(fake.line.sent.find("Upgrade Not Made!"), std::string::npos);
    EXPECT_TRUE(NoticeSays(std::string("tmark: not validated, ") + c.name +
                           " was locked by another program for 30 seconds: JOHN DOE, phone " + kNumber));
    files.ReleaseLock(c.file);
  }
}

// The wait watches what every wait watches: a caller who hangs up ends it.
TEST_F(ValidationWritesTest, ACallerWhoHangsUpDuringTheLockWaitEndsIt) {
  files.HoldLock("/board/TMARK.LOG");
  CountLockPauses([&](int pauses) {
    if (pauses == 20) fake.line.carrier = false;
  });
  EXPECT_EQ(Validate(2400), 0);
  EXPECT_EQ(lockPauses, 20);
  ExpectNothingChanged();
  EXPECT_NE(fake.line.sent.find("Loss of Carrier Detected!"), std::string::npos);
}

// The upgrade is written before the progress blocks are paced out: a
// caller who hangs up during them ends the door at the next block, the
// decision told (the hand-back run once) as at the prompt after them.
TEST_F(ValidationWritesTest, ACallerWhoHangsUpDuringTheProgressBlocksEndsTheDoorAtTheNext) {
  for (const bool required : {false, true}) {
    SCOPED_TRACE(required ? "hand-back required" : "hand-back told");
    SetUp();
    door::ValidationContext fresh{fake};
    fresh.options.onResult = "hand-back";
    fresh.options.onResultRequired = required;
    fake.commands.clear();
    fake.notices.clear();
    fake.line.sent.clear();
    fake.line.carrier = true;
    int blocks = 0;
    fake.beforeEachDelay = [&](uint32_t milliseconds) {
      if (milliseconds == 25 && ++blocks == 5) fake.line.carrier = false;
    };
    EXPECT_EQ(Validate(fresh, 2400), 0);
    EXPECT_EQ(blocks, 5);
    EXPECT_EQ(files.Contents("/board/PHONE.DAT"), kPhone + PhoneRecord(kNumber));
    EXPECT_EQ(files.Contents("/board/TMARK.LOG"), kValidatedLine);
    EXPECT_NE(files.Contents("/board/SFDOORS.DAT"), doorInfo);
    EXPECT_EQ(fake.commands.size(), 1u);
    EXPECT_TRUE(NoticeSays("tmark: validated JOHN DOE, phone 555-246-8100"));
    EXPECT_NE(fake.line.sent.find("Loss of Carrier Detected!"), std::string::npos);
    EXPECT_EQ(fake.line.sent.find("Upgrade Complete"), std::string::npos);
  }
}

// A claim whose door was killed before it finished: the number is not in
// use for the eligibility check, and the next validation of the number
// takes the record over (no second record), finishing it.
TEST_F(ValidationWritesTest, AnUnfinishedClaimIsTakenOverByTheNextValidationOfTheNumber) {
  files.AddFile("/board/PHONE.DAT", kPhone + UnfinishedRecord() + PhoneRecord("555-333-4444"));
  EXPECT_EQ(Validate(), 0);
  EXPECT_TRUE(door.eligibility.Eligible);
  EXPECT_EQ(files.Contents("/board/PHONE.DAT"),
            kPhone + PhoneRecord(kNumber) + PhoneRecord("555-333-4444"));
  EXPECT_EQ(files.Contents("/board/TMARK.LOG"), kValidatedLine);
  EXPECT_TRUE(NoticeSays("was a claim left unfinished by a door that ended"));
}

// Both locks are taken before anything is written: a wait for either
// falls before the claim.
TEST_F(ValidationWritesTest, NothingIsWrittenWhileALockIsWaitedFor) {
  for (const char* name : {"/board/PHONE.DAT", "/board/TMARK.LOG"}) {
    SCOPED_TRACE(name);
    StartCaseHolding(name);
    door::ValidationContext fresh{fake};
    std::vector<std::string> seen;
    CountLockPauses([&](int pauses) {
      seen.push_back(files.Contents("/board/PHONE.DAT") + files.Contents("/board/SFDOORS.DAT"));
      if (pauses == 3) files.ReleaseLock(name);
    });
    EXPECT_EQ(Validate(fresh), 0);
    EXPECT_EQ(seen, std::vector<std::string>(3, kPhone + doorInfo));
  }
}

// From the claim to the end of the writes (here at the required hand-back,
// the one step that may take a while), the claim's record carries the mark,
// cleared once the upgrade is written.
TEST_F(ValidationWritesTest, TheClaimIsMarkedUnfinishedUntilTheUpgradeIsWritten) {
  door.options.onResult = "hand-back";
  door.options.onResultRequired = true;
  std::string seen;
  fake.onCommand = [&](const host::ShellCommand&) { seen = files.Contents("/board/PHONE.DAT"); };
  EXPECT_EQ(Validate(), 0);
  EXPECT_EQ(seen, kPhone + UnfinishedRecord());
  EXPECT_EQ(files.Contents("/board/PHONE.DAT"), kPhone + PhoneRecord(kNumber));
}

// --on-result-required: the command is the hand-back; its failure takes
// the validation back. Without the option a failing command changes
// nothing of the validation.
TEST_F(ValidationWritesTest, AFailingRequiredHandBackTakesTheValidationBack) {
  struct Case {
    const char* what;
    bool required;
    int exitCode;  // the command's
    bool validated;
  } cases[] = {
      {"required, fails", true, 3, false},
      {"required, succeeds", true, 0, true},
      {"not required, fails", false, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    door::ValidationContext fresh{fake};
    fresh.options.onResult = "/usr/local/bin/hand-back";
    fresh.options.onResultRequired = c.required;
    fake.commands.clear();
    fake.notices.clear();
    fake.commandResult = {host::ShellCommandResult::Ending::kExited, c.exitCode, ""};
    EXPECT_EQ(Validate(fresh), 0);
    ASSERT_EQ(fake.commands.size(), 1u);  // run once, with the validation
    EXPECT_EQ(fake.commands[0].command, "/usr/local/bin/hand-back");
    if (c.validated) {
      EXPECT_EQ(files.Contents("/board/PHONE.DAT"), kPhone + PhoneRecord(kNumber));
      EXPECT_EQ(files.Contents("/board/TMARK.LOG"), kValidatedLine);
      EXPECT_NE(files.Contents("/board/SFDOORS.DAT"), doorInfo);
      EXPECT_FALSE(notMadeShown);
      continue;
    }
    EXPECT_EQ(files.Contents("/board/PHONE.DAT"), kPhone);
    EXPECT_EQ(files.Contents("/board/SFDOORS.DAT"), doorInfo);
    EXPECT_EQ(files.Contents("/board/TMARK.LOG"),
              "\xFE 03-07-96 JOHN DOE Validated=No HandBack=exited with code 3 \r\n");
    EXPECT_TRUE(notMadeShown);
    EXPECT_TRUE(NoticeSays("tmark: not validated, the --on-result hand-back exited with code 3: JOHN DOE"));
  }
}

// The door information file is put back under the rewrite's rules: one
// that another user's link stands for by then is left alone, whatever it
// leads to, and the rest is taken back all the same.
TEST_F(ValidationWritesTest, ATakeBackPutsNothingThroughALinkOfAnotherUser) {
  door.options.onResult = "hand-back";
  door.options.onResultRequired = true;
  fake.commandResult = {host::ShellCommandResult::Ending::kExited, 3, ""};
  std::string rewritten;
  fake.onCommand = [&](const host::ShellCommand&) {
    rewritten = files.Contents("/board/SFDOORS.DAT");
    files.SetRefusal("/board/SFDOORS.DAT", host::FileRefusal::kLinkOfAnotherUser);
  };
  EXPECT_EQ(Validate(), 0);
  ASSERT_NE(rewritten, doorInfo);
  EXPECT_EQ(files.Contents("/board/SFDOORS.DAT"), rewritten);
  EXPECT_EQ(files.Contents("/board/PHONE.DAT"), kPhone);
  EXPECT_TRUE(notMadeShown);
}

}  // namespace
