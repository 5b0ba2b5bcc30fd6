// The door's main flow: ANSI check, introduction, eligibility, menu and the
// number-in-use path.

#include <gtest/gtest.h>

#include "door/runtime/door_options.h"
#include "door/runtime/serial_port.h"
#include "door/validation/door_info_file.h"
#include "door/validation/door_program.h"
#include "door/validation/screen_pieces.h"
#include "shared/phone_database.h"
#include "validation_board.h"

namespace {

using namespace validation_testing;

// The search resumes one character past the last match, not past its end, so overlapping matches
// count too: "aa" is found twice in "aaa".
size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// True when the pieces appear in `text` in this order.
bool InOrder(const std::string& text, const std::vector<std::string>& pieces) {
  // `at` moves past a found piece before the next search, so a piece listed twice needs two
  // separate occurrences. Anything may stand between the pieces, colour sequences included.
  size_t at = 0;
  for (const std::string& piece : pieces) {
    at = text.find(piece, at);
    if (at == std::string::npos) return false;
    at += piece.size();
  }
  return true;
}

// Runs the door against a scratch board directory and a scripted host. Tests that call DoorMain go
// through the whole flow; one that calls MainMenu or CheckEligibility directly must first do the
// steps DoorMain would have done.
class ValidationMenuTest : public ::testing::Test {
 protected:
  void SetUp() override { StockBoard(board); }
  // The board's files, to show that nothing was changed.
  std::vector<std::string> Files() const {
    // The log counts only as present or absent here; its text is not compared. The two data files
    // are compared byte for byte.
    return {board.Read("SFDOORS.DAT"), board.Read("PHONE.DAT"), board.Has("TMARK.LOG") ? "log" : ""};
  }

  // Members are built in this order and destroyed in reverse: `door` is built on `fake`, so `fake`
  // must come before it, and the directory outlives both.
  ScratchDirectory board{ScratchDirectory::kAsCurrent};
  WatchedHost fake;
  door::ValidationContext door{fake};
};

TEST_F(ValidationMenuTest, QuitAtTheMenuChangesNothing) {
  for (const char* quit : {"q", "Q"}) {
    // Hides the fixture's `door`, so that session and eligibility values left by the first pass
    // can't decide the second.
    door::ValidationContext door(fake);  // a fresh door for each call
    SignOn(door);
    const auto before = Files();
    // The menu must pass over x, Enter and Esc before it takes the quit key. If one of them chose
    // something, the files or the exit code would show it.
    fake.TypeKeys(std::string("x\r\x1b") + quit);
    EXPECT_EQ(ExitCodeOf(fake, [&] { door::DoorMain(door); }), 0) << quit;
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(door.session.ProgramName, "Tmark v1.0");
    EXPECT_EQ(fake.Row(1), std::string(80, ' ')) << "the screen is cleared at the end";
  }
}

TEST_F(ValidationMenuTest, MenuIsDrawnAndIgnoresOtherKeys) {
  SignOn(door);
  // MainMenu is called without DoorMain, so the eligibility it depends on has to be worked out
  // first.
  door::CheckEligibility(door);
  ASSERT_TRUE(door.eligibility.Eligible);
  std::vector<std::pair<int, int>> cursorAtKeys;
  // Noted just before a key is taken, which is the moment the caller would see the cursor waiting.
  fake.beforeEachKeyRead = [&] {
    cursorAtKeys.emplace_back(fake.Screen().CursorColumn(), fake.Screen().CursorRow());
  };
  fake.TypeKeys("\r\x1bz9q");
  door::MainMenu(door);  // returns for Q

  // A row is 80 columns and the border fills 79 of them; the added blank is the last column.
  EXPECT_EQ(fake.Row(2), door::TopBorder() + " ");
  EXPECT_EQ(fake.Row(3), door::CentredBoxLine("Tollmark v1.0") + " ");
  EXPECT_EQ(fake.Screen().CellAt(40, 3).attribute, 0x1F);
  EXPECT_EQ(fake.Text(24, 8, 21), "[B] Begin Validation?");
  EXPECT_EQ(fake.Text(24, 10, 38), "[Q] Quit To The BBS (Do Not Validate!)");
  EXPECT_EQ(fake.Text(24, 12, 34), "[Q] What Is Your Preference JOHN ?");
  // The columns follow from the texts above. The prompt starts at 24, so Q is at 25 and "What" at
  // 28; "What Is Your Preference " is 24 characters, which puts JOHN at 52 and the question mark
  // at 57.
  const struct {
    int column, row;
    uint8_t attribute;
  } colours[] = {{24, 8, 0x0E}, {25, 8, 0x09}, {26, 8, 0x0E}, {28, 8, 0x0C}, {25, 10, 0x09},
                 {24, 12, 0x0E}, {25, 12, 0x0F}, {28, 12, 0x0F}, {52, 12, 0x09}, {57, 12, 0x0F}};
  for (const auto& c : colours)
    EXPECT_EQ(fake.Screen().CellAt(c.column, c.row).attribute, c.attribute)
        << "at " << c.column << "," << c.row;
  // Five keys were typed, so five reads: four that are ignored and the final q. The cursor must be
  // back on the Q between the brackets, column 25, at each of them.
  ASSERT_EQ(cursorAtKeys.size(), 5u);
  for (const auto& at : cursorAtKeys) EXPECT_EQ(at, std::make_pair(25, 12));
}

TEST_F(ValidationMenuTest, EligibilityComparesTheStoredFormOfTheNumber) {
  // A number of up to 12 characters is compared as it stands; a longer one is reduced to its
  // digits. So "555-123-4567x99" (15 characters) is looked up as "555123456799", and "(416)
  // 555-0199" as "4165550199". "555.123.4567" has exactly 12 and keeps its dots, so it misses the
  // dashed record, while the leading blank in " 555-123-4567" makes 13, and its bare digits miss
  // it too.
  const struct {
    std::vector<std::string> records;
    std::string number;
    bool found;
  } cases[] = {
      {{"000-000-0000", "555-123-4567"}, "555-123-4567", true},
      // A longer number is looked up in its own form, not cut to 12.
      {{"000-000-0000", "555-123-4567"}, "555-123-4567x99", false},
      {{"000-000-0000", "555123456799"}, "555-123-4567x99", true},
      {{"4165550172"}, "(416) 555-0199", false},
      {{"4165550172", "4165550199"}, "(416) 555-0199", true},
      {{"000-000-0000", "555-123-4567"}, "555.123.4567", false},
      {{"000-000-0000", "555-123-4567"}, "555-123-456", false},
      {{"000-000-0000", "555-123-4567"}, " 555-123-4567", false},
      {{"000-000-0000", "555-123-4567"}, "000-000-0000", true},
      {{}, "555-123-4567", false},
  };
  for (const auto& c : cases) {
    door::ValidationContext door(fake);  // a fresh door for each call
    SignOn(door);
    std::vector<std::string> lines(39, "");
    lines[30] = c.number;
    board.Write("SFDOORS.DAT", DosLines(lines));
    // Both files are written anew for a case, so no record of an earlier case can produce a match.
    board.Write("PHONE.DAT", PhoneRecords(c.records));
    door::CheckEligibility(door);
    EXPECT_EQ(door.eligibility.NumberFound, c.found) << "'" << c.number << "'";
    EXPECT_EQ(door.eligibility.Eligible, !c.found) << "'" << c.number << "'";
  }
}

TEST_F(ValidationMenuTest, ACallerWithoutANumberIsNotEligibleAndNothingIsWritten) {
  // A blank number would match the next caller without one; it was once
  // stored as an empty record, refusing every such caller after. A number
  // of control characters says no more than a blank one.
  for (const std::string& number :
       {std::string(""), std::string("   "), std::string(3, '\0'), std::string("\t"),
        std::string("\x01\x1b \x7f"), std::string(" \xFF "), std::string(20, ' ')}) {
    // The three NUL bytes in the list above are built with a count, because a string made from a
    // literal would end at the first NUL and repeat the empty case.
    door::ValidationContext door(fake);
    SignOn(door);
    std::vector<std::string> lines = FixtureDoorInfoLines();
    lines.erase(lines.begin());
    lines[30] = number;
    board.Write("SFDOORS.DAT", DosLines(lines));
    // The empty record in the middle is what a blank number would match if it were looked up;
    // NumberFound must stay false all the same.
    board.Write("PHONE.DAT", PhoneRecords({"000-000-0000", "", "555-123-4567"}));
    const auto before = Files();
    std::string screen;
    // Cleared at each read, so `screen` ends up holding what stood at the last prompt. The hook
    // refers to this pass's string and is therefore set again in each pass.
    fake.beforeEachKeyRead = [&] {
      screen.clear();
      for (int row = 1; row <= 23; ++row) screen += fake.Row(row) + "\n";
    };
    fake.TypeKeys("\r");
    EXPECT_EQ(ExitCodeOf(fake, [&] { door::DoorMain(door); }), 0) << "'" << number << "'";
    EXPECT_TRUE(door.eligibility.NumberMissing);
    EXPECT_FALSE(door.eligibility.Eligible);
    EXPECT_FALSE(door.eligibility.NumberFound);
    EXPECT_TRUE(InOrder(screen, {" Hello JOHN DOE, you are NOT eligible for automatic upgrade",
                                 " Press <ENTER> To Continue"}))
        << screen;
    EXPECT_EQ(screen.find("Find Out Why"), std::string::npos) << "nothing is in use";
    EXPECT_EQ(Files(), before) << "nothing stored, nothing logged";
  }
}

TEST_F(ValidationMenuTest, NumberInUseExplainsRefusesAndLogsOnce) {
  // The second record is the fixture caller's own number, which makes the caller ineligible from
  // the start.
  board.Write("PHONE.DAT", PhoneRecords({"000-000-0000", "555-246-8100"}));
  const std::string doorInfo = board.Read("SFDOORS.DAT");
  const std::string phone = board.Read("PHONE.DAT");
  SignOn(door, 2400);
  // One Enter for each of the two prompts: the offer to find out why, and the explanation.
  fake.line.Arrive("\r", 1000);
  fake.line.Arrive("\r", 2000);
  EXPECT_EQ(ExitCodeOf(fake, [&] { door::DoorMain(door); }), 0);
  const std::string& sent = fake.line.sent;
  // The sentences are cut where the name, the number or a stressed word stands, since colour
  // sequences may be sent between those parts.
  EXPECT_TRUE(InOrder(sent, {" Hello ", "JOHN DOE", ", you are ", "NOT ",
                             "eligible for automatic upgrade at this time.",
                             " Press <ENTER> To Find Out Why?", " Sorry ", "JOHN", ",", " ",
                             "555-246-8100",
                             " The above phone number is reported as being in use by another caller to this",
                             " BBS! Because of this you cannot be automatically validated. You will have",
                             " limited access to look around, when you reach the main menu of the BBS, ",
                             " leave a comment to the SysOp to request manual validation, be sure to provide",
                             " enough information to be contacted.", " Press <ENTER> To Continue "}));
  // The bell goes to the caller's line once and does not sound on the local machine.
  EXPECT_EQ(Count(sent, "\a"), 1u);
  EXPECT_EQ(fake.beeps, 0);
  // Comparing the whole file, not searching it, is what proves that a single entry was written.
  EXPECT_EQ(board.Read("TMARK.LOG"), "\xFE 03-07-96 JOHN DOE Validated=No \r\n");
  EXPECT_EQ(board.Read("SFDOORS.DAT"), doorInfo);
  EXPECT_EQ(board.Read("PHONE.DAT"), phone);
}

TEST_F(ValidationMenuTest, MissingPhoneDatabaseHaltsOnTheLocalScreen) {
  std::filesystem::remove(board.Path() / "PHONE.DAT");
  SignOn(door, 2400);
  EXPECT_EQ(ExitCodeOf(fake, [&] { door::DoorMain(door); }), 255);
  EXPECT_EQ(fake.Text(1, 2, 27), "\xFE PHONE.DAT Was Not Found! ");
  EXPECT_EQ(fake.Text(1, 3, 13), "\xFE Halting!!! ");
  EXPECT_EQ(fake.Screen().CellAt(1, 2).attribute, 0x0F);
  // The caller must not learn the file's name or that the door halted; those lines belong to the
  // local screen.
  EXPECT_EQ(fake.line.sent.find("PHONE.DAT"), std::string::npos);
  EXPECT_EQ(fake.line.sent.find("Halting"), std::string::npos);
  EXPECT_TRUE(InOrder(fake.line.sent, {"\x1b[0;1;37;40m", "\x1b[2J"})) << "the caller's screen is cleared";
  EXPECT_EQ(fake.notices, (std::vector<std::string>{"\xFE PHONE.DAT Was Not Found!", "\xFE Halting!!!"}));
  EXPECT_FALSE(board.Has("PHONE.DAT")) << "the door never creates the database";
}

// With both files gone, the one notice given tells which is looked for first: the door information
// file.
TEST_F(ValidationMenuTest, MissingDoorInfoFileComesBeforeAMissingDatabase) {
  std::filesystem::remove(board.Path() / "PHONE.DAT");
  std::filesystem::remove(board.Path() / "SFDOORS.DAT");
  SignOn(door, 2400);
  EXPECT_EQ(ExitCodeOf(fake, [&] { door::DoorMain(door); }), 255);
  EXPECT_EQ(fake.notices, (std::vector<std::string>{"\xFE Data file not found!", "\xFE Halting!!!"}));
  EXPECT_EQ(fake.line.sent.find("Data file"), std::string::npos);
  EXPECT_EQ(fake.beeps, 1) << "the halting line's bell sounds locally";
}

TEST_F(ValidationMenuTest, IntroIsShownWithAPromptOnRow23) {
  CopyFixture(board, "Intro.Dat");
  SignOn(door);
  std::vector<std::string> screens;
  // Row 1 fills indexes 0 to 79 and the bar is at 80, so row 23 starts at index 81 of the saved
  // string.
  fake.beforeEachKeyRead = [&] { screens.push_back(fake.Row(1) + "|" + fake.Row(23)); };
  fake.TypeKeys("\rq");
  EXPECT_EQ(ExitCodeOf(fake, [&] { door::DoorMain(door); }), 0);
  // Two reads: the introduction's prompt and the menu. A third would mean an extra prompt.
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0].substr(0, 53), "Welcome to the validation door of THE LIGHTHOUSE BBS.");
  EXPECT_EQ(screens[0].substr(81, 27), " Press <ENTER> To Continue ");
}

TEST_F(ValidationMenuTest, WithoutIntroTheMenuFollowsAtOnce) {
  SignOn(door);
  int keys = 0;
  // The check inside runs at the first read; the count of exactly one key afterwards proves that
  // it ran and that no prompt came before the menu.
  fake.beforeEachKeyRead = [&] {
    if (++keys == 1) {
      EXPECT_EQ(fake.Text(28, 8, 17), "Begin Validation?");
    }
  };
  fake.TypeKeys("q");
  EXPECT_EQ(ExitCodeOf(fake, [&] { door::DoorMain(door); }), 0);
  EXPECT_EQ(keys, 1);
}

// AnsiMode is left as SignOn sets it. Neither the waiting text nor the cursor position request may
// reach the caller then.
TEST_F(ValidationMenuTest, AnsiCheckRunsOnlyWhenTheDropFileSaysNoAnsi) {
  SignOn(door, 2400);
  fake.line.Arrive("q", 100);
  EXPECT_EQ(ExitCodeOf(fake, [&] { door::DoorMain(door); }), 0);
  EXPECT_EQ(fake.line.sent.find("Please Wait"), std::string::npos);
  EXPECT_EQ(fake.line.sent.find("\x1b[6n"), std::string::npos);
}

TEST_F(ValidationMenuTest, AnsiCheckTrustsTheSecondAnswer) {
  SignOn(door, 2400);
  // Set after SignOn, so that the session enters the check without ANSI.
  door.session.AnsiMode = false;
  fake.line.Arrive("\x1b[1;1R", 500);  // answers the first probe
  fake.line.Arrive("\x1b[1;1R", 2500);  // answers the second probe
  // Late enough to reach the menu, not the check that is still reading the line for answers.
  fake.line.Arrive("q", 20000);
  EXPECT_EQ(ExitCodeOf(fake, [&] { door::DoorMain(door); }), 0);
  EXPECT_TRUE(door.session.AnsiMode);
  EXPECT_TRUE(InOrder(fake.line.sent, {"\x0C", "Please Wait While We Check For ANSI Terminal", "\x1b[6n",
                                       "\x1b[6n", "Begin Validation?"}));
}

TEST_F(ValidationMenuTest, NoAnsiTerminalIsTurnedAway) {
  SignOn(door, 2400);
  door.session.AnsiMode = false;
  // No probe is answered. The Enter comes at 30 s, when the check has given up and the closing
  // prompt is waiting.
  fake.line.Arrive("\r", 30000);
  EXPECT_EQ(ExitCodeOf(fake, [&] { door::DoorMain(door); }), 255);
  EXPECT_TRUE(InOrder(fake.line.sent,
                      {"\x1b[6n", "\x1b[6n", "\x0C", "\r\n",
                       "You Must Have ANSI Terminal Emulation Enabled To Use This Door, Properly\r\n",
                       "Configure Your Communications Software And Call Back!\r\n",
                       " Press <ENTER> To Continue "}));
  // Looks for the start of a colour reset, not for any escape sequence, because the probes
  // themselves begin with an escape and a bracket.
  EXPECT_EQ(fake.line.sent.find("\x1b[0"), std::string::npos) << "no colour codes without ANSI";
}

TEST_F(ValidationMenuTest, LocalSessionPassesTheAnsiCheckAtOnce) {
  SignOn(door);
  door.session.AnsiMode = false;
  fake.TypeKeys("q");
  EXPECT_EQ(ExitCodeOf(fake, [&] { door::DoorMain(door); }), 0);
  EXPECT_TRUE(door.session.AnsiMode);
}

// Asks for the cursor position, sends the two bytes that are one character in UTF-8, and asks
// again. A UTF-8 terminal moves one column between the answers; one that shows single bytes moves
// two.
constexpr char kCharsetProbe[] = "\x1b[6n\xC3\xA7\x1b[6n";

// Where the charset probe runs (--charset=auto): after the ANSI check,
// whose answers it never takes, and before the first screen.
class ValidationCharsetTest : public ::testing::Test {
 protected:
  // The caller has to be remote here, since the probe and its answers travel over the line.
  void SetUp() override {
    StockBoard(board);
    door.options.charset = door::CallerCharset::kAuto;
    SignOn(door, 2400);
  }

  ScratchDirectory board{ScratchDirectory::kAsCurrent};
  WatchedHost fake;
  door::ValidationContext door{fake};
};

TEST_F(ValidationCharsetTest, TheProbeFollowsTheAnsiCheckAndTheMenuComesInUtf8) {
  door.session.AnsiMode = false;
  fake.line.Arrive("\x1b[1;1R", 500);    // the ANSI check's first probe
  fake.line.Arrive("\x1b[1;1R", 2500);   // and its second
  // Column 1 before and column 2 after: the two bytes took one column, so the terminal reads
  // UTF-8.
  fake.line.Arrive("\x1b[2;1R\x1b[2;2R", 5000);  // the charset probe: one column
  fake.line.Arrive("q", 20000);
  EXPECT_EQ(ExitCodeOf(fake, [&] { door::DoorMain(door); }), 0);
  const std::string& sent = fake.line.sent;
  EXPECT_TRUE(InOrder(sent, {"Please Wait While We Check For ANSI Terminal", "\x1b[6n\b \b",
                             "\x1b[6n\b \b", kCharsetProbe, "\b \b", "\x1b[2J\x1b[H",
                             "\u2554\u2550\u2550", "Begin Validation?"}));
  // In the PC's character set this byte is the box's top left corner. In UTF-8 the same corner is
  // three other bytes, so a single one here would be an unconverted screen.
  EXPECT_EQ(sent.find("\xC9"), std::string::npos) << "no PC bytes after the probe";
}

TEST_F(ValidationCharsetTest, ATerminalWithoutAnsiIsTurnedAwayWithoutTheProbe) {
  door.session.AnsiMode = false;
  // Answers the prompt of the refusal, as in the test without the charset option.
  fake.line.Arrive("\r", 30000);
  EXPECT_EQ(ExitCodeOf(fake, [&] { door::DoorMain(door); }), 255);
  EXPECT_EQ(fake.line.sent.find(kCharsetProbe), std::string::npos);
}

TEST_F(ValidationCharsetTest, WithAnsiFromTheDropFileTheProbeComesFirst) {
  fake.line.Arrive("q", 20000);
  EXPECT_EQ(ExitCodeOf(fake, [&] { door::DoorMain(door); }), 0);
  // No answer: the PC's bytes, after the probe's wait.
  EXPECT_EQ(fake.line.sent.rfind(kCharsetProbe, 0), 0u);
  EXPECT_NE(fake.line.sent.find("\xC9\xCD\xCD"), std::string::npos);
}

}  // namespace
