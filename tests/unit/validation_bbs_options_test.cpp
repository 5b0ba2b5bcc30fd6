// The validation door with the options of the Linux BBS setups: DOOR.SYS
// as the door information file, the drop-file directory first, MODUSER.DAT,
// and the decision told to the sysop's command. Without them, see the
// other validation tests: nothing of this happens.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bbs_fixtures.h"
#include "door/validation/decision.h"
#include "door/validation/door_info_file.h"
#include "door/validation/door_program.h"
#include "door/validation/door_sys_rewrite.h"
#include "door/validation/moduser_file.h"
#include "validation_board.h"

namespace {

using namespace validation_testing;

// Runs the validation door on a fake host in a scratch board directory and compares exactly what
// it leaves behind: drop files, phone database, log, sysop commands and notices. Most tests sign a
// caller on, set options on the context, queue the keys and run DoorMain to its exit code before
// they look at the board. Cases in a loop share one directory, so each restocks it and builds a
// new host and context. A validation appends one record to the stock phone records below, which
// shows which drop file the number came from.
const std::string kFixturePhone = PhoneRecords({"000-000-0000", "555-123-4567", "555-987-6543"});

// `bytes` (every line ended by `end`) with line `number` replaced.
std::string WithLine(const std::string& bytes, const std::string& end, int number,
                     const std::string& text) {
  size_t start = 0;
  for (int k = 1; k < number; ++k) start = bytes.find(end, start) + end.size();
  return bytes.substr(0, start) + text + bytes.substr(bytes.find(end, start));
}

using Environment = std::map<std::string, std::string>;

// As a map the variables compare by name, so the order in which the door lists them does not
// matter, while a missing or an extra variable still fails an equality check.
Environment EnvironmentOf(const host::ShellCommand& command) {
  return Environment(command.environment.begin(), command.environment.end());
}

// The fixture's door information file with `number` as the caller's.
std::string DoorInfoWithNumber(const std::string& number) {
  // Index 0 is a placeholder that lets the door's one-based line number index the vector directly.
  // It goes after the replacement and before joining; left in, it would become an empty first line
  // and shift every field by one.
  std::vector<std::string> lines = FixtureDoorInfoLines();
  lines[door::kPhoneNumberLine] = number;
  lines.erase(lines.begin());
  return DosLines(lines);
}

class BbsOptionsTest : public ::testing::Test {
 protected:
  // The framework calls this before each test, and Restock calls it again between cases. The node
  // directory has to exist before a test writes a drop file into it.
  void SetUp() override {
    StockBoard(board);
    std::filesystem::create_directory(board.Path() / "node1");
  }
  // A remote caller, JOHN DOE at 38400 on COM1, the drop files in node1/.
  void SignOnRemote(door::ValidationContext& door) {
    SignOn(door, 38400);
    // The host's own path with a DOS backslash at its end, so the door has to cope with both kinds
    // of separator in one string.
    door.session.DropPath = (board.Path() / "node1").string() + "\\";
    door.session.SecurityLevel = 10;
  }
  // The board as the fixture has it again, the log and node1/ emptied.
  void Restock() {
    // Everything goes, not just the stock files: a log, a MODUSER.DAT or an added phone record
    // from an earlier case would otherwise break the whole-file comparisons of the next one.
    for (const std::string& name : board.Entries()) std::filesystem::remove_all(board.Path() / name);
    SetUp();
  }
  void Node(const std::string& name, const std::string& bytes) {
    board.Write("node1/" + name, bytes);
  }
  std::string NodeFile(const std::string& name) { return board.Read("node1/" + name); }
  // The door from its start, the caller typing `keys` (B and Enter: a
  // validation without rules).
  int Run(door::ValidationContext& door, const std::string& keys = "b\r") {
    // The time is advanced before each key is queued, so "b\r" arrives at 5010 and 10010
    // milliseconds on the virtual clock. A result of -1 means the door gave no exit code, which
    // keeps that apart from a clean 0.
    int64_t at = 10;
    for (char key : keys) fake.line.Arrive(std::string(1, key), at += 5000);
    return ExitCodeOf(fake, [&] { door::DoorMain(door); }).value_or(-1);
  }

  ScratchDirectory board{ScratchDirectory::kAsCurrent};
  WatchedHost fake;
};

TEST_F(BbsOptionsTest, DoorSysIsReadAndRewrittenLineForLineWithTheSameCallerStream) {
  // The same call with and without --doorsys: only the files differ.
  std::string plainStream;
  {
    // The reference run reads the stock SFDOORS.DAT. It has its own host, so its bytes and delays
    // do not mix with those of `fake`, and the board is restocked afterwards because this run also
    // adds a phone record and a log line.
    WatchedHost plainHost;
    door::ValidationContext plain(plainHost);
    SignOn(plain, 38400);
    plainHost.line.Arrive("b", 10);
    plainHost.line.Arrive("\r", 5010);
    ASSERT_EQ(ExitCodeOf(plainHost, [&] { door::DoorMain(plain); }), 0);
    plainStream = plainHost.line.sent;
    Restock();
  }
  const std::string original = bbs_testing::BbsFixture("mystic/DOOR.SYS");  // LF only
  Node("DOOR.SYS", original);
  door::ValidationContext door(fake);
  SignOnRemote(door);
  // The drop-directory option stays unset: with this option alone, DOOR.SYS is found in the
  // session's drop path.
  door.options.doorSys = true;
  ASSERT_EQ(Run(door), 0);

  EXPECT_EQ(NodeFile("DOOR.SYS"), WithLine(WithLine(original, "\n", 15, "20"), "\n", 42, "30"));
  EXPECT_EQ(board.Read("SFDOORS.DAT"), ReadFileBytes(FixturePath("SFDOORS.DAT")))
      << "the Spitfire file is not touched";
  // This number stands in DOOR.SYS; the Spitfire file would have given 555-246-8100. The two runs
  // thus validate different numbers, and the caller's stream is still the same.
  EXPECT_EQ(board.Read("PHONE.DAT"), kFixturePhone + PhoneRecord("312-555-0133"));
  EXPECT_EQ(board.Read("TMARK.LOG"), "\xFE 03-07-96 JOHN DOE Validated=Yes NewSec=20 \r\n");
  EXPECT_EQ(fake.line.sent, plainStream);
  EXPECT_EQ(fake.delays, std::vector<uint32_t>(39, 25)) << "39 progress blocks";
}

TEST_F(BbsOptionsTest, DoorSysNumberInUseLeavesItAsItWas) {
  const std::string original =
      WithLine(bbs_testing::BbsFixture("synchronet/DOOR.SYS"), "\n", 12, "555-123-4567");
  Node("DOOR.SYS", original);
  door::ValidationContext door(fake);
  SignOnRemote(door);
  door.options.doorSys = true;
  ASSERT_EQ(Run(door, "\r\r"), 0);
  EXPECT_EQ(NodeFile("DOOR.SYS"), original);
  EXPECT_EQ(board.Read("TMARK.LOG"), "\xFE 03-07-96 JOHN DOE Validated=No \r\n");
}

TEST_F(BbsOptionsTest, WhereTheDoorInformationFileIsLookedFor) {
  // The copy differs from the stock file in its phone number alone, so the record added to
  // PHONE.DAT tells which of the two was read.
  const std::string dropCopy = WithLine(ReadFileBytes(FixturePath("SFDOORS.DAT")), "\r\n", 31,
                                        "503-555-0147");
  struct Case {
    const char* what;
    bool dropDirectoryOption;
    bool doorSys;
    bool inNode;
    bool inCurrent;
    int exitCode;
    const char* phoneAdded;  // empty: the door halted
  } cases[] = {
      // Without options: the current directory only, as always.
      {"CurrentDirectoryOnly", false, false, true, true, 0, "555-246-8100"},
      {"NotInTheDropDirectory", false, false, true, false, 255, ""},
      // --drop-dir: where the BBS wrote it first, then the current directory.
      {"DropDirectoryFirst", true, false, true, true, 0, "503-555-0147"},
      {"ThenTheCurrentDirectory", true, false, false, true, 0, "555-246-8100"},
      // --doorsys: DOOR.SYS only, never a Spitfire file.
      {"DoorSysNeedsDoorSys", false, true, true, true, 255, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restock();
    // Written in lower case, so the lookup in the drop directory must not depend on the case of
    // the name.
    if (c.inNode) Node("sfdoors.dat", dropCopy);
    if (!c.inCurrent) std::filesystem::remove(board.Path() / "SFDOORS.DAT");
    WatchedHost host;
    door::ValidationContext door(host);
    SignOn(door);
    // Set in every case, so the first two rows show that knowing the drop path is not enough: the
    // door looks there for the Spitfire file only once the option is given.
    door.session.DropPath = (board.Path() / "node1").string() + "\\";
    door.options.doorSys = c.doorSys;
    if (c.dropDirectoryOption) door.options.dropDirectory = door.session.DropPath;
    host.TypeKeys("b\r");
    EXPECT_EQ(ExitCodeOf(host, [&] { door::DoorMain(door); }), c.exitCode);
    if (*c.phoneAdded)
      EXPECT_EQ(board.Read("PHONE.DAT"), kFixturePhone + PhoneRecord(c.phoneAdded));
    else
      EXPECT_NE(std::find(host.notices.begin(), host.notices.end(), "\xFE Data file not found!"),
                host.notices.end());
  }
}

TEST_F(BbsOptionsTest, ModuserIsWrittenAfterAValidationOnly) {
  // The old content makes sure the file is replaced as a whole and not appended to.
  Node("MODUSER.DAT", "an old one, whole\r\n");
  door::ValidationContext door(fake);
  SignOnRemote(door);
  door.options.moduser = true;
  ASSERT_EQ(Run(door), 0);
  EXPECT_EQ(NodeFile("MODUSER.DAT"), door::ModuserFileBytes("20", 30));

  // No validation, no file.
  for (const std::string keys : {"q", "\r"}) {
    SCOPED_TRACE(keys);
    Restock();
    // The empty choice stands for a number already in use, so the caller's number is put in the
    // database first; "q" leaves from the menu and needs no preparation.
    if (keys == "\r") board.Write("PHONE.DAT", PhoneRecords({"555-246-8100"}));
    WatchedHost host;
    door::ValidationContext other(host);
    SignOn(other);
    other.session.DropPath = (board.Path() / "node1").string() + "\\";
    other.options.moduser = true;
    host.TypeKeys(keys + "\r");
    EXPECT_EQ(ExitCodeOf(host, [&] { door::DoorMain(other); }), 0);
    EXPECT_FALSE(board.Has("node1/MODUSER.DAT"));
  }
}

TEST_F(BbsOptionsTest, EachDecisionIsToldToTheCommandInItsEnvironment) {
  struct Case {
    const char* what;
    std::string keys;
    bool numberInUse;
    bool rules;
    // Level and minutes are listed as empty strings when nothing was granted: the variables must
    // be present for every outcome, so the sysop's command can rely on them.
    Environment environment;  // beside the ones every decision has
    std::string number = "555-246-8100";
  } cases[] = {
      {"Validated", "b\r", false, false,
       {{"TMARK_OUTCOME", "validated"}, {"TMARK_NEW_LEVEL", "20"}, {"TMARK_ADDED_MINUTES", "30"}}},
      {"InUse", "\r\r", true, false,
       {{"TMARK_OUTCOME", "in-use"}, {"TMARK_NEW_LEVEL", ""}, {"TMARK_ADDED_MINUTES", ""}}},
      {"Quit", "q", false, false,
       {{"TMARK_OUTCOME", "quit"}, {"TMARK_NEW_LEVEL", ""}, {"TMARK_ADDED_MINUTES", ""}}},
      {"RulesRefused", "b\rn\r", false, true,
       {{"TMARK_OUTCOME", "refused"}, {"TMARK_NEW_LEVEL", ""}, {"TMARK_ADDED_MINUTES", ""}}},
      {"NoNumber", "\r", false, false,
       {{"TMARK_OUTCOME", "no-number"}, {"TMARK_NEW_LEVEL", ""}, {"TMARK_ADDED_MINUTES", ""}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restock();
    if (c.numberInUse) board.Write("PHONE.DAT", PhoneRecords({"555-246-8100"}));
    if (c.rules) CopyFixture(board, "Rules.Dat");
    board.Write("SFDOORS.DAT", DoorInfoWithNumber(c.number));
    // The file may be empty since the door information still comes from SFDOORS.DAT. It has to
    // exist, because the drop file named below as NODE1 and door.sys is expected back under its
    // real spelling, node1/DOOR.SYS.
    Node("DOOR.SYS", "");
    WatchedHost host;
    door::ValidationContext door(host);
    SignOn(door);
    door.session.SecurityLevel = 10;
    door.session.UserNumber = "7";
    door.session.Node = "1";
    door.session.DropFile = (board.Path() / "NODE1").string() + "\\door.sys";
    // The variable reference must reach the host unexpanded; its value travels in the environment,
    // not in the command text.
    door.options.onResult = "wwivutil users asv --user=\"$TMARK_USER_NUMBER\" --asv=1";
    host.TypeKeys(c.keys);
    ASSERT_EQ(ExitCodeOf(host, [&] { door::DoorMain(door); }), 0);

    // An assertion that stops the test, because front() on an empty list would be undefined.
    ASSERT_EQ(host.commands.size(), 1u) << "one command per decision";
    const host::ShellCommand& command = host.commands.front();
    EXPECT_EQ(command.command, door.options.onResult) << "the text is the sysop's, unchanged";
    EXPECT_EQ(command.limitMilliseconds, 30000u);
    Environment expected = c.environment;
    expected.insert({{"TMARK_CALLER", "JOHN DOE"},
                     {"TMARK_PHONE", c.number},
                     {"TMARK_OLD_LEVEL", "10"},
                     {"TMARK_NODE", "1"},
                     {"TMARK_USER_NUMBER", "7"},
                     {"TMARK_DROP_FILE", (board.Path() / "node1" / "DOOR.SYS").string()}});
    EXPECT_EQ(EnvironmentOf(command), expected);
  }
}

TEST_F(BbsOptionsTest, TheNodeOptionNamesTheNodeAndUnknownsStayEmpty) {
  door::ValidationContext door(fake);
  SignOn(door);
  door.options.node = 3;
  door.session.Node = "1";  // what the drop file said; the command line wins
  // DoorMain does not run here, so the phone number line is filled in by hand.
  door.doorInfo.Lines[31] = "555-246-8100";
  const Environment environment =
      EnvironmentOf({"", door::DecisionEnvironment(door, door::Outcome::kQuit, nullptr), 0, {}});
  EXPECT_EQ(environment.at("TMARK_NODE"), "3");
  EXPECT_EQ(environment.at("TMARK_USER_NUMBER"), "");
  EXPECT_EQ(environment.at("TMARK_DROP_FILE"), "") << "a local log-on reads no drop file";
}

// The validation is done and recorded before the command is told: a caller
// who hangs up at the last prompts still gets the upgrade through it.
TEST_F(BbsOptionsTest, TheValidatedCommandRunsOnceTheUpgradeIsRecorded) {
  door::ValidationContext door(fake);
  SignOnRemote(door);
  door.options.onResult = "true";
  std::string phoneAtTheCommand;
  // Runs at the moment the door issues the command, so it sees the database as the command would.
  // Dropping the carrier then ends the call at the next prompt, which is why no Enter is queued
  // after "b".
  fake.onCommand = [&](const host::ShellCommand&) {
    phoneAtTheCommand = board.Read("PHONE.DAT");
    fake.line.carrier = false;  // and the caller goes
  };
  fake.line.Arrive("b", 10);
  ASSERT_EQ(ExitCodeOf(fake, [&] { door::DoorMain(door); }), 0);
  EXPECT_EQ(phoneAtTheCommand, kFixturePhone + PhoneRecord("555-246-8100"));
  // The caller left at the last prompt: the log line was written before it.
  EXPECT_NE(board.Read("TMARK.LOG").find("Validated=Yes"), std::string::npos);
}

TEST_F(BbsOptionsTest, ACommandThatFailsIsToldToTheSysopOnlyAndChangesNothing) {
  using Ending = host::ShellCommandResult::Ending;
  struct Case {
    host::ShellCommandResult result;
    const char* report;
  } cases[] = {
      {{Ending::kExited, 3, ""}, "exited with code 3"},
      {{Ending::kSignalled, 9, ""}, "was ended by signal 9"},
      {{Ending::kTimedOut, 0, ""}, "did not end within 30 seconds and was stopped"},
      {{Ending::kNotStarted, 0, "No such file or directory"},
       "could not be started: No such file or directory"},
  };
  std::string filesAfterASuccess;
  // The successful passes come first because they set the files that the failing passes are
  // compared with. In them the case's own result is not used.
  for (bool fails : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.report);
      Restock();
      WatchedHost host;
      door::ValidationContext door(host);
      SignOn(door, 38400);
      door.options.onResult = "./told.sh";
      host.commandResult = fails ? c.result : host::ShellCommandResult{Ending::kExited, 0, ""};
      host.onCommand = [](const host::ShellCommand& command) { command.outputLine("said it"); };
      host.line.Arrive("b", 10);
      host.line.Arrive("\r", 5010);
      ASSERT_EQ(ExitCodeOf(host, [&] { door::DoorMain(door); }), 0);
      // The command's own output comes first and the report after it, for example "tmark: the
      // --on-result command exited with code 3: ./told.sh".
      std::vector<std::string> expected{"said it"};
      if (fails) expected.push_back(std::string("tmark: the --on-result command ") + c.report +
                                    ": ./told.sh");
      EXPECT_EQ(host.sysopLines, expected);
      EXPECT_EQ(host.line.sent.find("said it"), std::string::npos) << "never to the caller";
      const std::string files =
          board.Read("SFDOORS.DAT") + board.Read("PHONE.DAT") + board.Read("TMARK.LOG");
      if (!fails) filesAfterASuccess = files;
      EXPECT_EQ(files, filesAfterASuccess);
    }
  }
}

// One line for each decision, naming the caller, the number and the node
// (as the sysop or the drop file names it), without the control
// characters a BBS may have put in them.
TEST_F(BbsOptionsTest, EachDecisionLeavesOneTraceLine) {
  struct Case {
    std::string keys;
    bool numberInUse;
    const char* line;
    std::string number = "555-246-8100";
    std::string nodeOfTheDropFile = "";
    // Zero means the option was not given. In the "q" row with 12 here and "3" from the drop file,
    // the line names node 12; with neither, as in the first row, the node is left out.
    int16_t nodeOption = 0;
  } cases[] = {
      {"b\r", false, "tmark: validated JOHN DOE, phone 555-246-8100: new level 20, 30 minutes added"},
      {"\r\r", true, "tmark: not validated, number in use: JOHN DOE, phone 555-246-8100, node 3",
       "555-246-8100", "3"},
      {"q", false, "tmark: quit at the menu: JOHN DOE, phone 555-246-8100, node 12", "555-246-8100",
       "3", 12},
      {"\r", false, "tmark: not eligible, no phone number: JOHN DOE, node 3", "", "3"},
      {"\r", false, "tmark: not eligible, no phone number: JOHN DOE, node 3", std::string(3, '\0'),
       "3"},
      {"q", false, "tmark: quit at the menu: JOHN DOE, phone 555[2J-0101, node 3",
       "555\x1b[2J-0101", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Restock();
    if (c.numberInUse) board.Write("PHONE.DAT", PhoneRecords({"555-246-8100"}));
    // Two rows test odd numbers: three NUL bytes count as no number at all, and in
    // "555\x1b[2J-0101" only the ESC is dropped, leaving "555[2J-0101".
    board.Write("SFDOORS.DAT", DoorInfoWithNumber(c.number));
    WatchedHost host;
    host.headless = true;
    door::ValidationContext door(host);
    SignOn(door);
    door.session.Node = c.nodeOfTheDropFile;
    door.options.node = c.nodeOption;
    host.TypeKeys(c.keys);
    ASSERT_EQ(ExitCodeOf(host, [&] { door::DoorMain(door); }), 0);
    // Compares the whole list, so a second notice would fail as well as a wrong one.
    EXPECT_EQ(host.notices, std::vector<std::string>{c.line});
  }
}

// The ends the runtime decides ("carrier lost") name the caller the same
// way, once the drop file has named one.
TEST_F(BbsOptionsTest, TheEndsOfTheRuntimeNameTheCallerAndTheNode) {
  door::ValidationContext door(fake);
  EXPECT_EQ(door::TraceOfEnd(door, "ended by SIGTERM"), "ended by SIGTERM")
      << "nobody known yet";
  SignOn(door);
  door.session.Node = "2";
  EXPECT_EQ(door::TraceOfEnd(door, "carrier lost"), "carrier lost: JOHN DOE, node 2");
  // Signing on gives the name and the node only; the phone number joins the line once this step
  // has read the door information file.
  door::CheckEligibility(door);
  EXPECT_EQ(door::TraceOfEnd(door, "carrier lost"),
            "carrier lost: JOHN DOE, phone 555-246-8100, node 2");
}

}  // namespace
