// The validation: rules and countdown, the progress screen, the upgrade of
// the door information file, the phone number, the log and Valid.Dat.

#include <gtest/gtest.h>

#include "door/runtime/serial_port.h"
#include "door/validation/door_info_file.h"
#include "door/validation/door_program.h"
#include "door/validation/screen_pieces.h"
#include "door/validation/validation.h"
#include "shared/phone_database.h"
#include "validation_board.h"

namespace {

using namespace validation_testing;

// The records the stocked PHONE.DAT holds. The tests compare the file with this when nothing may
// be added, and with this plus one record after a validation.
const std::string kFixturePhone = PhoneRecords({"000-000-0000", "555-123-4567", "555-987-6543"});

std::string Config(const std::string& line6, const std::string& line7) {
  return DosLines({"SF", "/BBS/NODE1", "THE LIGHTHOUSE BBS", "JOHN DOE", "0", line6, line7});
}

// The fixture's door information file after a validation with `level` and `seconds`.
std::string UpgradedDoorInfo(const std::string& level, const std::string& seconds,
                             const std::string& baud = "0") {
  std::vector<std::string> lines = FixtureDoorInfoLines();
  lines[2] = "JOHN DOE";
  lines[5] = baud;
  lines[11] = level;
  lines[16] = seconds;
  lines[39] = "N/A";
  lines.erase(lines.begin());
  return DosLines(lines);
}

class ValidationRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StockBoard(board);
    SignOn(door);
  }
  // The menu's choice B and what follows, from the start of the door.
  int Validate(door::ValidationContext& door) {
    // A door that comes back without an exit code gives -1, which no test expects, so it fails the
    // comparison instead of reading an empty value.
    return ExitCodeOf(fake, [&] { door::DoorMain(door); }).value_or(-1);
  }

  ScratchDirectory board{ScratchDirectory::kAsCurrent};
  WatchedHost fake;
  door::ValidationContext door{fake};
};

TEST_F(ValidationRunTest, NewCallerWithoutRulesIsValidated) {
  // b chooses the validation at the menu; Enter answers the prompt after the progress screen.
  fake.TypeKeys("b\r");
  EXPECT_EQ(Validate(door), 0);
  EXPECT_EQ(board.Read("SFDOORS.DAT"), UpgradedDoorInfo("20", "1800"));
  EXPECT_EQ(board.Read("PHONE.DAT"), kFixturePhone + PhoneRecord("555-246-8100"));
  EXPECT_EQ(board.Read("TMARK.LOG"), "\xFE 03-07-96 JOHN DOE Validated=Yes NewSec=20 \r\n");
  // One pause of 25 ms for each of the 39 blocks, 975 ms in all. A countdown would add pauses of
  // 850 ms to the list.
  EXPECT_EQ(fake.delays, std::vector<uint32_t>(39, 25)) << "no countdown without rules";
}

TEST_F(ValidationRunTest, RemoteCallerGetsTheRateOnLineFive) {
  door::ValidationContext door(fake);  // a remote caller instead
  SignOn(door, 14400);
  fake.line.Arrive("b", 10);
  // Late enough to fall after the blocks, at the closing prompt.
  fake.line.Arrive("\r", 5000);
  EXPECT_EQ(Validate(door), 0);
  EXPECT_EQ(board.Read("SFDOORS.DAT"), UpgradedDoorInfo("20", "1800", "14400"));
}

TEST_F(ValidationRunTest, ProgressBlocksMarchAcrossRowEight) {
  // Counts the pauses, and so the blocks drawn so far, since a pause follows its block.
  int step = 0;
  fake.beforeEachDelay = [&](uint32_t milliseconds) {
    ASSERT_EQ(milliseconds, 25u);
    ++step;
    // The track takes columns 32 to 70. At step 12 it is 12 filled blocks and then 27 empty ones.
    const std::string track = fake.Text(32, 8, 39);
    EXPECT_EQ(track, std::string(step, '\xDB') + std::string(39 - step, '\xB1')) << "block " << step;
    EXPECT_EQ(fake.Screen().CellAt(31 + step, 8).attribute, 0x04);
    // After the last block there is no empty one to look at: column 71 belongs to the " -DONE!"
    // that follows.
    if (step < 39) {
      EXPECT_EQ(fake.Screen().CellAt(32 + step, 8).attribute, 0x08);
    }
    // The pause comes right after the block; the level follows line 11's
    // block and the time line 16's.
    EXPECT_EQ(fake.Text(32, 10, 2), step > 11 ? "20" : "  ") << "block " << step;
    EXPECT_EQ(fake.Text(32, 12, 2), step > 16 ? "30" : "  ") << "block " << step;
    // The blocks are drawn after the upgrade is written: no pause falls
    // between the claim of the number and the upgrade.
    EXPECT_EQ(board.Read("SFDOORS.DAT"), UpgradedDoorInfo("20", "1800"));
    EXPECT_NE(board.Read("TMARK.LOG").find("Validated=Yes"), std::string::npos);
  };
  bool prompted = false;
  fake.beforeEachKeyRead = [&] {
    // Skips the read at the menu, when no block has been drawn, and anything after the first
    // prompt, so the finished screen is examined once.
    if (step != 39 || prompted) return;
    prompted = true;
    EXPECT_EQ(fake.Text(1, 6, 24), " Validation In Progress!");
    EXPECT_EQ(fake.Screen().CellAt(2, 6).attribute, 0x0F);
    EXPECT_EQ(fake.Text(1, 8, 31), "          Progress Indicator - ");
    EXPECT_EQ(fake.Screen().CellAt(11, 8).attribute, 0x0E);
    EXPECT_EQ(fake.Text(1, 10, 33), " New Security Level Assigned - 20");
    EXPECT_EQ(fake.Text(1, 12, 33), "     Additional Time Granted - 30");
    EXPECT_EQ(fake.Screen().CellAt(2, 10).attribute, 0x09);
    EXPECT_EQ(fake.Screen().CellAt(32, 10).attribute, 0x0F);
    EXPECT_EQ(fake.Screen().CellAt(32, 12).attribute, 0x0F);
    // The track starts at column 32 and is 39 long, so the next free column is 71.
    EXPECT_EQ(fake.Text(71, 8, 7), " -DONE!");
    EXPECT_EQ(fake.Screen().CellAt(72, 8).attribute, 0x0F);
    EXPECT_EQ(fake.Text(1, 14, 17), " Upgrade Complete");
    // The same white as 0x0F with the top bit set, which makes text blink on a PC screen.
    EXPECT_EQ(fake.Screen().CellAt(2, 14).attribute, 0x8F);
    EXPECT_EQ(fake.Text(1, 3, 12), "\xBA Tollmark. ");
    EXPECT_EQ(fake.Row(16), door::TopBorder() + " ") << "the closing bar";
    EXPECT_EQ(fake.Row(17), door::BottomBorder() + " ");
    EXPECT_EQ(fake.Screen().CellAt(1, 16).attribute, 0x0B);
    EXPECT_EQ(fake.Text(1, 18, 27), " Press <ENTER> To Continue ");
  };
  fake.TypeKeys("b\r");
  EXPECT_EQ(Validate(door), 0);
  EXPECT_EQ(step, 39);
  // Without this, a prompt that never came would leave all the checks in the hook unrun and the
  // test would still pass.
  EXPECT_TRUE(prompted);
  EXPECT_EQ(fake.beeps, 1) << "the bell after -DONE!";
}

TEST_F(ValidationRunTest, CountdownShowsTwentyOneNumbersInPlace) {
  // The presence of this file is what brings the rules, the countdown and the question into the
  // flow.
  CopyFixture(board, "Rules.Dat");
  struct Step {
    int64_t at;
    std::string text;
  };
  std::vector<Step> steps;
  fake.beforeEachDelay = [&](uint32_t milliseconds) {
    // Only the countdown pauses for 850 ms; the 25 ms pauses of the progress blocks must not be
    // taken for its steps.
    if (milliseconds == 850) steps.push_back({fake.NowMilliseconds(), fake.Text(1, 4, 40)});
  };
  std::string atEnter, atQuestion;
  int keys = 0;
  fake.beforeEachKeyRead = [&] {
    ++keys;
    // The first read is the menu's, the second the wait at the end of the countdown and the third
    // the question.
    if (keys == 2) atEnter = fake.Row(4);
    if (keys == 3) atQuestion = fake.Row(6);
  };
  fake.TypeKeys("b");
  fake.TypeKeys("x", 3000);        // typed during the countdown: answers its wait
  fake.TypeKeys("\r\x1by\r", 40000);  // Enter and Esc do not answer the question
  EXPECT_EQ(Validate(door), 0);

  ASSERT_EQ(steps.size(), 21u);
  // Step 1 shows 20 and step 21 shows 0, which comes 20 * 850 = 17000 ms after the first.
  for (int n = 1; n <= 21; ++n) {
    const std::string number = std::to_string(21 - n);
    const std::string shown = "Waiting " + number + " Seconds Before Continuing! ";
    // Padded to 40 columns so that leftovers show: "Waiting 9" is one character shorter than
    // "Waiting 10", and its line must leave nothing of the longer one behind.
    EXPECT_EQ(steps[n - 1].text, (shown + std::string(40, ' ')).substr(0, 40)) << "step " << n;
    EXPECT_EQ(steps[n - 1].at, steps[0].at + (n - 1) * 850) << "step " << n;
  }
  EXPECT_EQ(atEnter, "Waiting 0 Seconds Before Continuing!  <ENTER> To Continue" + std::string(23, ' '));
  EXPECT_EQ(atQuestion.substr(0, 44), "Do You Agree To Abide By These Rules [Y/n]? ");
  EXPECT_EQ(board.Read("SFDOORS.DAT"), UpgradedDoorInfo("20", "1800"));
}

TEST_F(ValidationRunTest, RefusingTheRulesHangsUpAndChangesNothing) {
  CopyFixture(board, "Rules.Dat");
  door::ValidationContext door(fake);  // a remote caller instead
  SignOn(door, 2400);
  // Lets the modem behave as a real one: when the door drops DTR the carrier goes too, which is
  // how the hang-up takes effect.
  fake.line.onDtr = [](testing_support::FakeLine& line, bool on) {
    if (!on) line.carrier = false;
  };
  fake.line.Arrive("b", 10);
  // The countdown takes 21 * 850 = 17850 ms, so this Enter arrives when its wait is already open;
  // the n then answers the question.
  fake.line.Arrive("\r", 30000);
  fake.line.Arrive("n", 31000);
  fake.line.Arrive("\r", 32000);
  EXPECT_EQ(Validate(door), 0);
  EXPECT_EQ(board.Read("SFDOORS.DAT"), ReadFileBytes(FixturePath("SFDOORS.DAT")));
  EXPECT_EQ(board.Read("PHONE.DAT"), kFixturePhone);
  EXPECT_FALSE(board.Has("TMARK.LOG"));
  EXPECT_NE(fake.line.sent.find("\aYou Are Going To Be Disconnected!"), std::string::npos);
  ASSERT_FALSE(fake.line.dtrChanges.empty());
  EXPECT_TRUE(std::any_of(fake.line.dtrChanges.begin(), fake.line.dtrChanges.end(),
                          [](const auto& change) { return !change.second; }))
      << "the caller is hung up on";
}

TEST_F(ValidationRunTest, AddedMinutesAreHeldToSixteenBits) {
  // Minutes become seconds, held to what 16 bits can take in whole minutes: 1092 * 60 = 65520
  // fits, while 1093 * 60 = 65580 is over 65535 and gives 65520 again. Negative minutes and text
  // that is not wholly a number give 0; surrounding blanks, a plus sign and hexadecimal ("$1E" is
  // 30) are accepted.
  const struct {
    const char* line7;
    uint16_t seconds;
  } cases[] = {
      {"30", 1800},   {"  30 ", 1800}, {"", 0},         {"thirty", 0},    {"30 minutes", 0},
      {"0", 0},       {"-5", 0},       {"1092", 65520}, {"1093", 65520},  {"70000", 65520},
      {"$1E", 1800},  {"+2", 120},     {"-70000", 0},   {"2147483647", 65520},
  };
  for (const auto& c : cases) EXPECT_EQ(door::AddedSeconds(c.line7), c.seconds) << "'" << c.line7 << "'";
}

TEST_F(ValidationRunTest, ScreenShowsLineSevenAsTyped) {
  // What is shown and what is granted differ on purpose: "2000" appears as typed, while the file
  // gets the held value 65520.
  const struct {
    const char* line7;
    const char* seconds;
  } cases[] = {{" 30 ", "1800"}, {"-5", "0"}, {"2000", "65520"}, {"lots", "0"}};
  for (const auto& c : cases) {
    StockBoard(board);
    // The log is compared whole below, so the entry of the case before has to go.
    std::filesystem::remove(board.Path() / "TMARK.LOG");
    door::ValidationContext door(fake);  // a fresh door for each call
    SignOn(door);
    board.Write("TMARK.CFG", Config("", c.line7));
    std::string shown;
    // Overwritten at each read, so it keeps the text of the last prompt, when the time is on the
    // screen.
    fake.beforeEachKeyRead = [&] { shown = fake.Text(32, 12, 6); };
    fake.TypeKeys("b\r");
    EXPECT_EQ(Validate(door), 0);
    EXPECT_EQ(shown, (std::string(c.line7) + "      ").substr(0, 6)) << c.line7;
    EXPECT_EQ(board.Read("SFDOORS.DAT"), UpgradedDoorInfo("", c.seconds)) << c.line7;
    EXPECT_EQ(board.Read("TMARK.LOG"), "\xFE 03-07-96 JOHN DOE Validated=Yes NewSec= \r\n");
  }
}

TEST_F(ValidationRunTest, LongNumberIsStoredInItsFormAndFoundOnTheNextCall) {
  const auto withNumber = [](const std::string& number) {
    std::vector<std::string> lines = FixtureDoorInfoLines();
    lines[31] = number;
    lines.erase(lines.begin());
    return DosLines(lines);
  };
  // 15 characters, so the number is stored as its digits, "55524681007".
  board.Write("SFDOORS.DAT", withNumber("555-246-8100 x7"));
  fake.TypeKeys("b\r");
  EXPECT_EQ(Validate(door), 0);
  EXPECT_EQ(board.Read("PHONE.DAT"), kFixturePhone + PhoneRecord("55524681007"));

  // Next calls: the BBS writes a fresh door information file. The same
  // number is in use; one that starts alike is not.
  for (const auto& [number, found] :
       {std::pair{"555-246-8100 x7", true}, std::pair{"555-246-8100 x8", false}}) {
    // "x8" gives "55524681008", which differs from the stored record only in the last digit; a
    // lookup that compared just the first ten would find it wrongly.
    board.Write("SFDOORS.DAT", withNumber(number));
    door::ValidationContext nextCall(fake);
    SignOn(nextCall);
    door::CheckEligibility(nextCall);
    EXPECT_EQ(nextCall.eligibility.NumberFound, found) << number;
    EXPECT_EQ(nextCall.eligibility.Eligible, !found) << number;
  }
}

TEST_F(ValidationRunTest, NumberClaimedByAnotherNodeMeanwhileRefusesTheCaller) {
  // Done before the other node's claim, so the door goes into the validation believing the number
  // is free and has to discover the clash when it claims it.
  door::CheckEligibility(door);
  ASSERT_TRUE(door.eligibility.Eligible);
  // Another node validated a caller with the same number while this one
  // read the rules, and still holds the database open.
  shared::PhoneDatabase otherNode(fake.Files());
  ASSERT_EQ(otherNode.Open(shared::PhoneDatabaseMode::kDoor), 0);
  // A failed append has no value; kNoRoom stands in for it, so the comparison fails cleanly.
  ASSERT_EQ(otherNode.AppendIfAbsent("555-246-8100").value_or(shared::PhoneWrite::kNoRoom),
            shared::PhoneWrite::kWritten);
  std::vector<std::string> screens;
  fake.beforeEachKeyRead = [&] { screens.push_back(fake.Row(6) + "|" + fake.Row(7)); };
  fake.TypeKeys("\r\r");
  EXPECT_EQ(ExitCodeOf(fake, [&] { door::RunValidation(door); }), 0);
  (void)otherNode.Close();
  // The screens a caller whose number is in use gets at the menu.
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_NE(screens[0].find("you are NOT eligible for automatic upgrade"), std::string::npos)
      << screens[0];
  EXPECT_NE(screens[1].find("Sorry JOHN,"), std::string::npos) << screens[1];
  // The number is there once, from the other node. This door added no second record.
  EXPECT_EQ(board.Read("PHONE.DAT"), kFixturePhone + PhoneRecord("555-246-8100"));
  EXPECT_EQ(board.Read("SFDOORS.DAT"), ReadFileBytes(FixturePath("SFDOORS.DAT")));
  EXPECT_EQ(board.Read("TMARK.LOG"), "\xFE 03-07-96 JOHN DOE Validated=No \r\n");
}

TEST_F(ValidationRunTest, DatabaseGoneAtTheClaimHaltsBeforeAnythingIsWritten) {
  door::CheckEligibility(door);
  // Removed between the check and the claim, since without it the eligibility check itself would
  // have halted.
  std::filesystem::remove(board.Path() / "PHONE.DAT");
  EXPECT_EQ(ExitCodeOf(fake, [&] { door::RunValidation(door); }), 255);
  EXPECT_EQ(board.Read("SFDOORS.DAT"), ReadFileBytes(FixturePath("SFDOORS.DAT")));
  EXPECT_FALSE(board.Has("PHONE.DAT"));
  EXPECT_FALSE(board.Has("TMARK.LOG"));
  EXPECT_EQ(fake.notices.front(), "\xFE PHONE.DAT Was Not Found!");
}

TEST_F(ValidationRunTest, DoorInfoFileGoneSinceTheCheckIsErrorOne) {
  door::CheckEligibility(door);
  std::filesystem::remove(board.Path() / "SFDOORS.DAT");
  EXPECT_EQ(ExitCodeOf(fake, [&] { door::RunValidation(door); }), 255);
  // Still all empty blocks: the halt comes before the first one is filled.
  EXPECT_EQ(fake.Text(32, 8, 39), std::string(39, '\xB1')) << "the progress screen is drawn first";
  EXPECT_EQ(fake.notices.front(), "\xFE Data file not found!");
  // The number must not stay claimed for a caller who was not upgraded, or the next call would be
  // refused.
  EXPECT_EQ(board.Read("PHONE.DAT"), kFixturePhone);
  EXPECT_FALSE(board.Has("TMARK.LOG"));
}

TEST_F(ValidationRunTest, ConfigurationGoneIsAFatalFileError) {
  door::CheckEligibility(door);
  std::filesystem::remove(board.Path() / "TMARK.CFG");
  // The exit code is the number in the notice, unlike the 255 of the door's own halts.
  EXPECT_EQ(ExitCodeOf(fake, [&] { door::RunValidation(door); }), 2);
  EXPECT_EQ(fake.notices.back(), "Fatal file error 2");
  EXPECT_EQ(board.Read("SFDOORS.DAT"), ReadFileBytes(FixturePath("SFDOORS.DAT")));
  EXPECT_EQ(board.Read("PHONE.DAT"), kFixturePhone);
}

TEST_F(ValidationRunTest, ValidFileIsShownWhenPresent) {
  CopyFixture(board, "Valid.Dat");
  std::string lastScreen;
  int keys = 0;
  fake.beforeEachKeyRead = [&] {
    ++keys;
    lastScreen = fake.Row(1) + "|" + fake.Row(23);
  };
  fake.TypeKeys("b\r\r");
  EXPECT_EQ(Validate(door), 0);
  // The menu, the prompt after the progress screen and the prompt under Valid.Dat.
  EXPECT_EQ(keys, 3);
  EXPECT_EQ(lastScreen.substr(0, 38), "You are now a validated member. Enjoy!");
  EXPECT_EQ(lastScreen.substr(81, 27), " Press <ENTER> To Continue ");
  EXPECT_TRUE(board.Has("TMARK.LOG")) << "logged before Valid.Dat is shown";
}

}  // namespace
