/*
 * Runs the door's start-up on the fake host, with configuration and drop files written to a
 * scratch directory, and checks the session, port, screen and errors it leaves. The fixture's
 * helpers write the files and return the configuration's path, which goes in as the first
 * parameter. A start that fails ends in an exit, which StartupErrorOf turns into the error's text;
 * one that succeeds returns and can be undone with DoorExitHandler. The fake host outlives each
 * start within a test, so loops build a new DoorContext per round and reset the recorded port
 * before checking that none was opened.
 */
#include "door/runtime/door_start.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/runtime/door_context.h"
#include "door/runtime/door_options.h"
#include "door/runtime/door_output.h"
#include "door/runtime/serial_port.h"
#include "shared/config_file.h"
#include "support/dos_lines.h"
#include "support/scratch_directory.h"
#include "unit/door_runtime_fixture.h"

namespace {

using door_test::DoorRuntimeTest;
using testing_support::DosLines;

// Spitfire's door information file for JOHN DOE at 2400 on COM1.
std::string SfdoorsFile() {
  std::vector<std::string> lines = {"1", "JOHN DOE", "x", "x", "2400", "1", "45", "x", "x", "TRUE", "10"};
  while (lines.size() < 23) lines.push_back("x");
  lines.push_back("0");
  return DosLines(lines);
}

// The editor keeps a line 1 it finds when it names a type the door reads:
// both must know the same codes.
TEST(BbsTypeCodes, TheEditorKnowsTheCodesTheDoorReads) {
  // Codes in mixed letter case stand beside near misses such as a trailing blank, a tab or a
  // longer name. No answer is written down: the test asks only that both sides agree.
  for (const char* line1 : {"GAP", "pcb", "Sf", "RBBS", "wc", "TRIBBS", "WWIV", "DOOR32", "", "SF ",
                            "DOOR", "GAP\t", "SPITFIRE"}) {
    SCOPED_TRACE(line1);
    EXPECT_EQ(shared::IsBbsTypeCode(line1), door::FindBbsType(line1) != nullptr);
  }
  // Goes through the editor's own list, so a code added there but unknown to the door fails even
  // if the lines above lack it.
  for (std::string_view code : shared::kBbsTypeCodes)
    EXPECT_NE(door::FindBbsType(std::string(code)), nullptr) << code;
}

class DoorStartTest : public DoorRuntimeTest {
 protected:
  // TMARK.CFG with the given lines 1, 2 and 5.
  std::string Config(const std::string& bbsType, const std::string& dropPath,
                     const std::string& lockedBaud = "0") {
    return dir.Write("TMARK.CFG", DosLines({bbsType, dropPath, "THE BOARD", "JOHN SYSOP", lockedBaud,
                                            "20", "30"}));
  }
  std::string ConfigWithDropFile(const std::string& bbsType = "SF",
                                 const std::string& lockedBaud = "0") {
    dir.Write("SFDOORS.DAT", SfdoorsFile());
    return Config(bbsType, dir.Path().string(), lockedBaud);
  }

  // Rows from top to bottom, each ended by a newline: a search cannot match across two rows, and a
  // smaller offset means higher on the screen.
  std::string ScreenText() const {
    std::string text;
    for (int row = 1; row <= 25; ++row) text += fake.Row(row) + "\n";
    return text;
  }
  // Moves on by one character after each match, so overlapping matches would count too.
  static int Occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
  }

  // The start-up error as the sysop sees it; empty when start-up returned.
  std::string StartupErrorOf(door::DoorContext& door, const std::vector<std::string>& parameters) {
    // Counted from here because one test may make several failing starts on the same fake host.
    const int beepsBefore = fake.beeps;
    const size_t noticesBefore = fake.notices.size();
    const auto code = ExitCodeOf(fake, [&] { door::DoorStart(door, parameters); });
    // No exit code means DoorStart returned, so the start succeeded. Otherwise every caller of
    // this helper also gets the checks below: exit code 0, two beeps and one notice.
    if (!code.has_value()) return "";
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(fake.beeps - beepsBefore, 2);
    EXPECT_EQ(fake.notices.size(), noticesBefore + 1);
    // A failed expectation does not stop the test, so the list may still be empty here and back()
    // must not be called on it.
    return fake.notices.empty() ? "?" : fake.notices.back();
  }

  // The state after the exit handler has run: the window moves from the door's rows 1-23 to the
  // two status rows, blank in attribute 0x07, with the cursor at their top left.
  void ExpectStatusRowsBlankWithTheCursorBelow() {
    EXPECT_EQ(fake.Row(24), std::string(80, ' '));
    EXPECT_EQ(fake.Row(25), std::string(80, ' '));
    EXPECT_EQ(fake.Screen().CellAt(1, 24).attribute, 0x07);
    EXPECT_EQ(fake.Screen().WindowTop(), 24);
    EXPECT_EQ(fake.Screen().WindowBottom(), 25);
    EXPECT_EQ(fake.Screen().CursorScreenRow(), 24);
    EXPECT_EQ(fake.Screen().CursorScreenColumn(), 1);
  }

  testing_support::ScratchDirectory dir;
};

TEST_F(DoorStartTest, StartupErrorsGoToTheConsoleWithExitCodeZero) {
  struct Case {
    std::vector<std::string> lines;  // configuration lines 1-5; empty: no file
    bool withParameter;
    std::string expected;            // after character 254; CFG stands for the path
  };
  // The type is put in capitals before it is looked up, so "spitfire" is reported as 'SPITFIRE',
  // but blanks are not trimmed and both " SF" and "SF " are refused.
  const std::vector<Case> cases = {
      {{}, false, " ERROR: Config file name not specified on command line!"},
      {{}, true, " ERROR: Unable to open file 'CFG'!"},
      {{"SF", "C:\\BBS", "B", "S", "fast"}, true, " Error in configuration file 'CFG'!"},
      {{"SF", "C:\\BBS", "B", "S", "9600 x"}, true, ""},  // the rest of line 5 is skipped
      {{" SF", "C:\\BBS", "B", "S", "0"}, true, " Error in configuration--invalid BBS type ' SF'!"},
      {{"SF ", "C:\\BBS", "B", "S", "0"}, true, " Error in configuration--invalid BBS type 'SF '!"},
      {{"spitfire", "C:\\BBS", "B", "S", "0"}, true,
       " Error in configuration--invalid BBS type 'SPITFIRE'!"},
      {{"", "C:\\BBS", "B", "S", "0"}, true, " Error in configuration--invalid BBS type ''!"},
  };
  for (const Case& c : cases) {
    door::DoorContext door(fake);  // a fresh door for each start
    // NONE.CFG is never written, so opening it fails. The row without a parameter does not use the
    // path at all.
    const std::string path = c.lines.empty() ? dir.File("NONE.CFG") : dir.Write("T.CFG", DosLines(c.lines));
    std::vector<std::string> parameters;
    if (c.withParameter) parameters.push_back(path);
    std::string expected = c.expected;
    // The search heeds letter case, so "Config" in the first row's text stays as it is.
    if (const size_t at = expected.find("CFG"); at != std::string::npos) expected.replace(at, 3, path);

    const std::string error = StartupErrorOf(door, parameters);
    if (expected.empty()) {
      // Not the configuration's error: the drop-file reader's own.
      EXPECT_EQ(error.find("configuration"), std::string::npos) << error;
    } else {
      // The same text must reach both the host's notice and the screen.
      EXPECT_EQ(error, "\xFE" + expected);
      EXPECT_NE(ScreenText().find("\xFE" + expected), std::string::npos);
    }
  }
}

TEST_F(DoorStartTest, ANewLevelThatIsNoNumberIsAConfigurationErrorAtStartUp) {
  // Line 6 becomes the caller's level on the BBS as it stands.
  dir.Write("SFDOORS.DAT", SfdoorsFile());
  for (const char* level : {"", " 20 ", "NEWUSER", "20 30"}) {
    // With "/L" no drop file is read, yet the level is still checked.
    for (bool local : {false, true}) {
      door::DoorContext door(fake);
      const std::string path = dir.Write(
          "TMARK.CFG", DosLines({"SF", dir.Path().string(), "THE BOARD", "JOHN SYSOP", "0", level, "30"}));
      std::vector<std::string> parameters{path};
      if (local) parameters.push_back("/L");
      EXPECT_EQ(StartupErrorOf(door, parameters), "\xFE Error in configuration file '" + path + "'!")
          << "'" << level << "'" << (local ? " /L" : "");
    }
  }
  // These starts run to their end, which needs the drop file written at the top of the test.
  for (const char* level : {"20", "255", "0"}) {
    door::DoorContext door(fake);
    const std::string path = dir.Write(
        "TMARK.CFG", DosLines({"SF", dir.Path().string(), "THE BOARD", "JOHN SYSOP", "0", level, "30"}));
    EXPECT_EQ(StartupErrorOf(door, {path}), "") << level;
  }
}

TEST_F(DoorStartTest, TheExitHandlerAfterAStartupErrorBlanksTheStatusRowsAndSendsNothing) {
  // Started without parameters, so it fails before a port is opened. The handler still blanks the
  // rows, which shows it is installed before the parameters are examined.
  ASSERT_FALSE(StartupErrorOf(door, {}).empty());
  door::DoorExitHandler(door);
  ExpectStatusRowsBlankWithTheCursorBelow();
  EXPECT_EQ(fake.line.sent, "");
  EXPECT_EQ(fake.openedPort, 0);
}

TEST_F(DoorStartTest, TheExitHandlerDoesNothingBeforeItIsInstalled) {
  // The fixture's window ends at row 23. It is widened to reach row 25, which the handler would
  // blank if it were installed.
  fake.Screen().SetWindow(1, 1, 80, 25);
  fake.Screen().MoveCursor(1, 25);
  fake.Screen().Write("kept");
  door::DoorExitHandler(door);
  EXPECT_EQ(fake.Text(1, 25, 4), "kept");
}

TEST_F(DoorStartTest, ARemoteStartFillsTheSessionAndOpensThePortAtTheLockedRate) {
  // Differs from the 12:00:00 the fixture puts into the session, so the start time checked below
  // must come from the clock. The locked-rate line waits 1000 ms, which turns second 42 into 43.
  fake.SetTime(9, 15, 42);
  const std::string config = ConfigWithDropFile("sf", "38400");
  door::DoorStart(door, {config});

  const door::DoorSession& session = door.session;
  EXPECT_EQ(session.CallerName, "JOHN DOE");
  EXPECT_EQ(session.FirstName, "JOHN");
  // The caller's own rate stays in the session, and the status line shows it, while the port runs
  // at the locked 38400.
  EXPECT_EQ(session.BaudRate, 2400);
  EXPECT_EQ(session.LockedBaud, 38400);
  EXPECT_EQ(session.DropPath, dir.Path().string() + "\\");
  EXPECT_EQ(session.NonstandardIrq, 0);
  EXPECT_EQ(fake.openedPort, 1);
  EXPECT_EQ(fake.line.divisor, 3);  // 115200 / 38400
  // 0x03 sets eight data bits, no parity and one stop bit.
  EXPECT_EQ(fake.line.lineControl, 0x03);
  EXPECT_EQ(session.StartHour, 9);
  EXPECT_EQ(session.StartMinute, 15);
  EXPECT_EQ(session.StartSecond, 43);  // after the locked-rate line's moment

  // The door window on rows 1-23, cleared; the status line below it.
  EXPECT_EQ(fake.Screen().WindowTop(), 1);
  EXPECT_EQ(fake.Screen().WindowBottom(), 23);
  EXPECT_EQ(fake.Screen().Attribute(), 0x07);
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(fake.Row(row), std::string(80, ' ')) << row;
  EXPECT_EQ(fake.Text(52, 25, 6), "(2400)");
  EXPECT_EQ(fake.Text(2, 24, 9), "JOHN DOE ");
}

TEST_F(DoorStartTest, TheExitHandlerPutsColourPortAndStatusRowsBackOnce) {
  door::DoorStart(door, {ConfigWithDropFile()});
  // Drops whatever start-up sent, so that only the handler's own output is compared.
  fake.line.sent.clear();
  door::DoorExitHandler(door);

  EXPECT_EQ(fake.line.sent, door::AnsiColorCode(7));
  EXPECT_FALSE(door.port.open);
  EXPECT_TRUE(fake.line.dtr);  // DTR stays raised for the BBS
  ExpectStatusRowsBlankWithTheCursorBelow();

  // A second call must send nothing: the text sent is still a single colour code.
  door::DoorExitHandler(door);
  EXPECT_EQ(fake.line.sent, door::AnsiColorCode(7));
}

TEST_F(DoorStartTest, TheLockedRateIsShownAfterTheDropFileIsRead) {
  // Calls the configuration reader directly, with the parameters set by hand, because DoorStart
  // would go on to clear the line checked here.
  door.runtime.Parameters = {ConfigWithDropFile("SF", "38400")};
  door::ReadDoorConfig(door);
  EXPECT_EQ(fake.Row(1).substr(0, 30), "\xFE Serial port locked at: 38400");
  // Shown for a moment before start-up goes on to clear the screen; with
  // nobody to see it, at once.
  EXPECT_EQ(fake.delays, std::vector<uint32_t>{1000});
  fake.delays.clear();
  fake.headless = true;
  door::DoorContext headless(fake);
  headless.runtime.Parameters = {ConfigWithDropFile("SF", "38400")};
  door::ReadDoorConfig(headless);
  EXPECT_TRUE(fake.delays.empty());
}

TEST_F(DoorStartTest, TheDropPathGetsOneFinalBackslash) {
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\BBS", "C:\\BBS\\"},
      {"C:\\BBS\\", "C:\\BBS\\"},
      {"", "\\"},
  };
  for (const auto& [line2, dropPath] : cases) {
    door::DoorContext door(fake);  // a fresh door for each start
    // No drop file there: the reader ends start-up after the path is set.
    EXPECT_FALSE(StartupErrorOf(door, {Config("SF", line2)}).empty());
    EXPECT_EQ(door.session.DropPath, dropPath) << line2;
  }
}

TEST_F(DoorStartTest, TheIrqParameterIsAWholeNumberFromZeroToFifteen) {
  struct Case {
    std::string parameter;
    int16_t irq;  // -1: the IRQ error
  };
  // A parameter that is no number counts as 0 and is no error, while a number outside 0-15 is.
  // "$F" is hexadecimal for 15.
  const Case cases[] = {{"abc", 0}, {"5", 5}, {"$F", 15}, {"15", 15}, {"0", 0},
                        {"16", -1}, {"-1", -1}, {"70000", -1}};
  for (const Case& c : cases) {
    door::DoorContext door(fake);  // a fresh door for each start
    // The fake host keeps the port of the round before, which would spoil the check that a refused
    // IRQ opens none.
    fake.openedPort = 0;
    const std::string error = StartupErrorOf(door, {ConfigWithDropFile(), c.parameter});
    if (c.irq < 0) {
      EXPECT_EQ(error, "\xFE ERROR: Invalid Nonstandard IRQ!") << c.parameter;
      EXPECT_EQ(fake.openedPort, 0) << c.parameter;  // checked before the port opens
    } else {
      EXPECT_EQ(error, "") << c.parameter;
      EXPECT_EQ(door.session.NonstandardIrq, c.irq) << c.parameter;
      door::DoorExitHandler(door);
    }
  }
}

// A caller whose drop file names a port the door has no line for is a
// start-up error naming the port and the variables, before any port opens;
// COM1-COM4, and a local session on any port, start as always.
TEST_F(DoorStartTest, ACallerOnAPortWithoutALineIsAStartupError) {
  struct Case {
    const char* port;  // SFDOORS.DAT line 6
    const char* rate;  // line 5
    bool error;
  };
  // Rate and port decide together: COM5 at 2400 is refused, but COM5 at 0 is a local session and
  // starts. Ports 4 and 5 are the two sides of the upper limit, 1 and 0 those of the lower.
  const Case cases[] = {{"5", "2400", true},  {"9", "38400", true}, {"0", "2400", true},
                        {"-1", "2400", true}, {"77", "2400", true}, {"1", "2400", false},
                        {"4", "2400", false}, {"5", "0", false},    {"0", "0", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("COM") + c.port + " at " + c.rate);
    door::DoorContext door(fake);  // a fresh door for each start
    fake.openedPort = 0;
    std::vector<std::string> lines = {"1", "JOHN DOE", "x", "x", c.rate, c.port, "45", "x", "x",
                                      "TRUE", "10"};
    while (lines.size() < 23) lines.push_back("x");
    lines.push_back("0");
    // Written here and paired with Config, since ConfigWithDropFile would replace it with the
    // standard drop file on COM1.
    dir.Write("SFDOORS.DAT", DosLines(lines));
    const std::string error = StartupErrorOf(door, {Config("SF", dir.Path().string())});
    if (c.error) {
      EXPECT_EQ(error, std::string("\xFE ERROR: No line for COM") + c.port +
                           " (the caller's port): the door's lines are COM1-COM4, named by "
                           "TMARK_COM1 to TMARK_COM4!");
      EXPECT_EQ(fake.openedPort, 0);
    } else {
      EXPECT_EQ(error, "");
      door::DoorExitHandler(door);
    }
  }
}

TEST_F(DoorStartTest, TheIrqErrorComesAfterTheLockedRateLine) {
  // The returned text is not needed. Both lines are still on the screen because the error ends
  // start-up before the screen is cleared.
  StartupErrorOf(door, {ConfigWithDropFile("SF", "19200"), "99"});
  const std::string screen = ScreenText();
  const size_t locked = screen.find("\xFE Serial port locked at: 19200");
  const size_t irq = screen.find("\xFE ERROR: Invalid Nonstandard IRQ!");
  ASSERT_NE(locked, std::string::npos);
  ASSERT_NE(irq, std::string::npos);
  // ScreenText runs from the top row down, so the smaller offset is the line shown first.
  EXPECT_LT(locked, irq);
}

TEST_F(DoorStartTest, LocalLogonAsksUntilANameIsTyped) {
  // An empty answer, which makes the door ask again; this is why the prompt is expected twice
  // below.
  fake.TypeKeys("\r");
  fake.TypeKeys("jane Doe\r");
  // The type "nonsense" would stop a remote start, but a local logon does not check it. Nor does
  // it add the final backslash or show the locked rate. "/l" works in either letter case.
  door.runtime.Parameters = {Config("nonsense", "C:\\BBS", "38400"), "/l"};
  door::ReadDoorConfig(door);

  const door::DoorSession& session = door.session;
  EXPECT_EQ(session.CallerName, "jane Doe");
  EXPECT_EQ(session.BaudRate, 0);
  EXPECT_EQ(session.DropPath, "C:\\BBS");  // left as read
  EXPECT_EQ(session.TimeLimit, 60);
  EXPECT_EQ(fake.Row(1).substr(0, 13), "\xFE Local Logon");
  const std::string screen = ScreenText();
  EXPECT_EQ(Occurrences(screen, "\xFE Please enter your name: "), 2);
  EXPECT_EQ(screen.find("locked"), std::string::npos);
}

TEST_F(DoorStartTest, LocalLogonStartsALocalSession) {
  fake.TypeKeys("CHER\r");
  door::DoorStart(door, {Config("SF", "C:\\BBS"), "/L"});
  EXPECT_EQ(door.session.FirstName, "CHER");
  EXPECT_EQ(door.session.NonstandardIrq, 0);
  EXPECT_EQ(fake.openedPort, 0);
  EXPECT_EQ(fake.Text(52, 25, 7), "(LOCAL)");
  // The logon text stood on row 1 and is gone: start-up clears the door window after the name is
  // read.
  EXPECT_EQ(fake.Row(1), std::string(80, ' '));
}

TEST_F(DoorStartTest, OptionsAnywhereLeaveTheParametersInTheirPlaces) {
  fake.TypeKeys("CHER\r");
  // Of four arguments two are options, so "/L" moves from fourth place to parameter 2, and the
  // later charset counts.
  door::DoorStart(door, {"--charset=utf-8", Config("SF", "C:\\BBS"), "--charset=auto", "/L"});
  EXPECT_EQ(door.options.charset, door::CallerCharset::kAuto);
  EXPECT_EQ(door.runtime.Parameters.size(), 2u);
  EXPECT_EQ(door.session.CallerName, "CHER");  // "/L" is still parameter 2
  EXPECT_EQ(door.session.BaudRate, 0);
}

TEST_F(DoorStartTest, AnOptionTheDoorDoesNotTakeIsAStartupErrorBeforeAnythingIsRead) {
  for (const std::string& option : {std::string("--charset=ebcdic"), std::string("--speed=fast")}) {
    door::DoorContext door(fake);  // a fresh door for each start
    // A good drop file is in place, so the empty caller name below shows that the option was
    // refused before the file was read.
    const std::string error = StartupErrorOf(door, {ConfigWithDropFile(), option});
    EXPECT_NE(error.find("ERROR: "), std::string::npos) << option;
    EXPECT_NE(error.find("'" + option + "'"), std::string::npos) << error;
    EXPECT_EQ(door.session.CallerName, "") << option;  // no drop file was read
    EXPECT_EQ(fake.openedPort, 0) << option;
    door::DoorExitHandler(door);
    ExpectStatusRowsBlankWithTheCursorBelow();
  }
  EXPECT_EQ(fake.line.sent, "");
}

TEST_F(DoorStartTest, LocalLogonStillNeedsAReadableConfiguration) {
  const std::string path = dir.Write("BAD.CFG", DosLines({"SF", "C:\\BBS", "B", "S", "x1"}));
  EXPECT_EQ(StartupErrorOf(door, {path, "/L"}), "\xFE Error in configuration file '" + path + "'!");
}

TEST_F(DoorStartTest, FirstNameIsTheNameUpToItsFirstBlank) {
  // " LEADING" has its first blank at the very start, so nothing stands before it and the first
  // name is empty.
  const std::pair<std::string, std::string> cases[] = {
      {"JOHN DOE", "JOHN"}, {"CHER", "CHER"}, {" LEADING", ""}, {"A B C", "A"}};
  for (const auto& [name, first] : cases) {
    door::DoorContext door(fake);  // a fresh door for each start
    // Queued before the start, because DoorStart asks for the name and reads the keys before it
    // returns.
    fake.TypeKeys(name + "\r");
    door::DoorStart(door, {Config("SF", "C:\\BBS"), "/L"});
    EXPECT_EQ(door.session.FirstName, first) << name;
  }
}

}  // namespace
