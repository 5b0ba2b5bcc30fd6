// The six text drop-file readers against files as BBS software writes them,
// then one table of the edge cases of their reading rules.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "door/runtime/door_context.h"
#include "door/runtime/pcboard_drop_file.h"
#include "door/runtime/text_drop_files.h"
#include "support/drop_file_test_support.h"
#include "support/exit_code.h"
#include "support/fake_file_system.h"
#include "support/fake_host.h"

namespace {

using testing_support::Caller;
using testing_support::Changed;
using testing_support::CopyDropFixture;
using testing_support::DropErrorLine;
using testing_support::SessionCaller;

// A drop-file reader of the runtime.
using Reader = void (*)(door::DoorContext&);

struct Message {
  const char* lead;
  const char* text;
};

// Expect compares the whole notice, so the small differences between readers count: DOOR.SYS has
// its own wording, and it and DORINFO1.DEF end without the exclamation mark that the other four
// have.
constexpr Message kDoorSysReadError{" ERROR: Could not read from file: ", "DOOR.SYS"};
constexpr Message kCallinfoReadError{" ERROR reading from file: ", "CALLINFO.BBS!"};
constexpr Message kChainReadError{" ERROR reading from file: ", "CHAIN.TXT!"};
constexpr Message kDorinfoReadError{" ERROR reading from file: ", "DORINFO1.DEF"};
constexpr Message kSfdoorsReadError{" ERROR reading from file: ", "SFDOORS.DAT!"};
constexpr Message kTribbsReadError{" ERROR reading from file: ", "TRIBBS.SYS!"};

class DropFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    door.session.DropPath = drop.DosPath();
  }

  // Runs the reader; checks that it ended with `message` (or returned when
  // there is none) and, either way, that `expected` is what it filled in.
  void Expect(door::DoorContext& door, Reader reader, const std::optional<Message>& message,
              const Caller& expected) {
    // ExitCodeOf gives the code when the reader ends the door and nothing when it returns. The
    // door is a parameter, hiding the member of that name, because some tests need a second, fresh
    // door on the same host.
    const std::optional<int> exitCode = ExitCodeOf(host, [&] { reader(door); });
    if (message) {
      // A drop file error ends the door with code 0, not with an error code. The assertions leave
      // only this helper when they fail, which keeps front() from being called on an empty list.
      ASSERT_EQ(exitCode, 0);
      const std::string line = DropErrorLine(message->lead, door.session.DropPath, message->text);
      ASSERT_EQ(host.notices.size(), 1u);
      EXPECT_EQ(host.notices.front(), line);
      EXPECT_EQ(host.beeps, 2);
      // A screen row has 80 characters, so a short notice is filled up with blanks: 45 characters
      // get 35 more. Of a notice beyond 80 only the first 80 are compared, and the min keeps the
      // subtraction from going below zero.
      EXPECT_EQ(host.Row(1), line.substr(0, 80).append(80 - std::min<size_t>(80, line.size()), ' '));
    } else {
      EXPECT_EQ(exitCode, std::nullopt);
      EXPECT_TRUE(host.notices.empty());
    }
    // Checked after an error as well: what was read before the bad line must be kept, and the
    // fields after it must have the values of a failed read.
    EXPECT_EQ(SessionCaller(door), expected);
  }

  // Must stand before door, which is built on it. Notices and beeps add up here over a whole test,
  // so a test that expects several errors has to clear them in between.
  testing_support::FakeHost host;
  door::DoorContext door{host};
  testing_support::ScratchDirectory drop;
};

// --- Files as the BBS writes them ----------------------------------------

struct FixtureCase {
  // Also becomes the name of the test, so it must be unique and hold only letters, digits and
  // underscores.
  const char* fixture;  // directory under tests/fixtures/dropfiles
  Reader reader;
  // In the order name, rate, port, level, minutes, ANSI: {"Marcus Wendt", 38400, 1, 30, 45, true}
  // is a caller at 38400 on COM1 with level 30 and 45 minutes.
  Caller expected;
};

void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.fixture; }

// DropFileTest is already a test class, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class DropFileFixtureTest : public DropFileTest,
                            public ::testing::WithParamInterface<FixtureCase> {};

TEST_P(DropFileFixtureTest, FillsEveryFieldOfItsTable) {
  CopyDropFixture(drop, GetParam().fixture);
  Expect(door, GetParam().reader, std::nullopt, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    RealFiles, DropFileFixtureTest,
    ::testing::Values(
        // 52 lines, COM1:, the fixed DTE rate of a telnet node.
        FixtureCase{"gap_52_lines", door::ReadDoorSys, {"Marcus Wendt", 38400, 1, 30, 45, true}},
        // 31 lines, LF only, "COM1" without colon, no graphics.
        FixtureCase{"gap_31_lines_lf", door::ReadDoorSys,
                    {"Ada Lindqvist", 57600, 1, 100, 90, false}},
        // COM0: and rate 0: the sysop at the keyboard.
        FixtureCase{"gap_local", door::ReadDoorSys, {"Harold Finch", 0, 0, 255, 45, true}},
        // Some lines ended CR LF, some LF only; named "Door.Sys".
        FixtureCase{"gap_mixed_line_ends", door::ReadDoorSys,
                    {"Marcus Wendt", 38400, 1, 30, 45, true}},
        // "38400 BAUD,N,8,1", last line without line end.
        FixtureCase{"rbbs", door::ReadDorinfo, {"JOHN DOE", 38400, 2, 25, 52, true}},
        // Bare "57600", LF only, lower-case name, no final line end.
        FixtureCase{"rbbs_bare_rate_lf", door::ReadDorinfo,
                    {"mary o'brien", 57600, 1, 10, 30, false}},
        // Rate code 4.
        FixtureCase{"wildcat", door::ReadCallinfo, {"JOHN DOE", 19200, 1, 40, 58, true}},
        // A rate beyond 16 bits.
        FixtureCase{"spitfire", door::ReadSfdoors, {"JOHN DOE", 115200, 1, 20, 45, true}},
        // "      5400" seconds.
        FixtureCase{"wwiv", door::ReadChainTxt, {"Gerald Moss", 38400, 2, 60, 90, true}},
        // WWIV 5: "3480.00" seconds.
        FixtureCase{"wwiv_seconds_with_fraction", door::ReadChainTxt,
                    {"Gerald Moss", 38400, 2, 60, 58, true}},
        FixtureCase{"tribbs", door::ReadTribbs, {"Sandra Pike", 28800, 1, 75, 33, true}}),
    [](const auto& info) { return std::string(info.param.fixture); });

// --- Edge cases of the reading rules --------------------------------------

using Lines = std::vector<std::string>;

// `lines` with line n (counting from 1) replaced, for each change.
Lines With(Lines lines, const std::vector<std::pair<int, std::string>>& changes) {
  for (const auto& [number, text] : changes) {
    if (number > static_cast<int>(lines.size())) lines.resize(number);
    lines[number - 1] = text;
  }
  return lines;
}

Lines First(const Lines& lines, size_t count) { return Lines(lines.begin(), lines.begin() + count); }

std::string Join(const Lines& lines, const std::string& end = "\r\n", bool finalEnd = true) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    if (i + 1 < lines.size() || finalEnd) text += end;
  }
  return text;
}

// Line ends alternating CR LF and LF only.
std::string JoinMixed(const Lines& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i % 2 ? "\n" : "\r\n");
  return text;
}

const Lines kDoorSys{"COM2:", "19200", "8", "1", "19200", "Y", "Y", "Y", "Y", "JOHN DOE",
                     "SEATTLE, WA", "206 555-0100", "206 555-0101", "SECRET", "50", "10",
                     "03/06/96", "3600", "60", "GR"};
const Caller kDoorSysCaller{"JOHN DOE", 19200, 2, 50, 60, true};

const Lines kDorinfo{"LIGHTHOUSE", "HAROLD", "FINCH", "COM1", "2400 BAUD,N,8,1", "0",
                     "JOHN", "DOE", "SEATTLE", "1", "25", "52"};
const Caller kDorinfoCaller{"JOHN DOE", 2400, 1, 25, 52, true};

const Lines kCallinfo = With({"JOHN DOE", "0", "PORTLAND", "40", "58", "COLOR"},
                             {{29, "COM1"}, {30, "19200"}, {35, "1"}});
// An empty rate code, or one with a blank such as "3 ", also gives this 2400, without an error.
const Caller kCallinfoCaller{"JOHN DOE", 2400, 1, 40, 58, true};

const Lines kSfdoors = With({"12", "JOHN DOE", "SECRET", "JOHN", "2400", "1", "45", "49500", "",
                               "TRUE", "20"},
                              {{24, "1"}});
const Caller kSfdoorsCaller{"JOHN DOE", 2400, 1, 20, 45, true};

const Lines kChain = With({"7", "DARKSTAR", "Gerald Moss"},
                          {{11, "60"}, {14, "1"}, {16, "5400"}, {20, "38400"}, {21, "2"}});
// The 90 minutes are 5400 seconds / 60. Only whole minutes count, rounded toward zero: "2225.78"
// is taken as 2225 and gives 37, "59.99" gives 0, and "-119" gives -1, not -2.
const Caller kChainCaller{"Gerald Moss", 38400, 2, 60, 90, true};

const Lines kTribbs{"23", "Sandra Pike", "HELLO", "75", "N", "Y", "33", "604-555-0182",
                    "Vancouver, BC", "07/04/68", "1", "1", "38400", "57600"};
const Caller kTribbsCaller{"Sandra Pike", 38400, 1, 75, 33, true};

struct EdgeCase {
  const char* what;
  Reader reader;
  // Written to the directory as spelled here; the lower-case and mixed spellings check that the
  // reader ignores letter case when it looks for its file.
  const char* fileName;
  std::string content;
  Caller expected;
  std::optional<Message> message;
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.what; }

class DropFileEdgeTest : public DropFileTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(DropFileEdgeTest, ReadsByTheRules) {
  drop.Write(GetParam().fileName, GetParam().content);
  Expect(door, GetParam().reader, GetParam().message, GetParam().expected);
}

const EdgeCase kEdgeCases[] = {
    // DOOR.SYS
    {"DoorSysCom0IsLocalWhateverLine2Says", door::ReadDoorSys, "DOOR.SYS",
     Join(With(kDoorSys, {{1, "COM0:"}, {2, "38400"}})),
     Changed(kDoorSysCaller, [](Caller& c) { c.port = 0, c.baud = 0; }), std::nullopt},
    {"DoorSysCom0DoesNotReadLine2AtAll", door::ReadDoorSys, "DOOR.SYS",
     Join(With(kDoorSys, {{1, "COM0:"}, {2, "abc"}})),
     Changed(kDoorSysCaller, [](Caller& c) { c.port = 0, c.baud = 0; }), std::nullopt},
    {"DoorSysPortWithoutColon", door::ReadDoorSys, "DOOR.SYS",
     Join(With(kDoorSys, {{1, "COM2"}})), kDoorSysCaller, std::nullopt},
    {"DoorSysPortLineTooShortIsNoPort", door::ReadDoorSys, "DOOR.SYS",
     Join(With(kDoorSys, {{1, "COM"}})),
     Changed(kDoorSysCaller, [](Caller& c) { c.port = 0, c.baud = 0; }), std::nullopt},
    {"DoorSysGraphicsInLowerCaseIsNoAnsi", door::ReadDoorSys, "DOOR.SYS",
     Join(With(kDoorSys, {{20, "gr"}})),
     Changed(kDoorSysCaller, [](Caller& c) { c.ansi = false; }), std::nullopt},
    {"DoorSysGraphicsWithATrailingBlankIsNoAnsi", door::ReadDoorSys, "DOOR.SYS",
     Join(With(kDoorSys, {{20, "GR "}})),
     Changed(kDoorSysCaller, [](Caller& c) { c.ansi = false; }), std::nullopt},
    {"DoorSysNumberWithLeadingBlanks", door::ReadDoorSys, "DOOR.SYS",
     Join(With(kDoorSys, {{15, "   50"}, {19, "\t60 minutes"}})), kDoorSysCaller, std::nullopt},
    {"DoorSysLevelNotANumberAfterEarlierFields", door::ReadDoorSys, "DOOR.SYS",
     Join(With(kDoorSys, {{15, "12abc"}})), {"JOHN DOE", 19200, 2, 0, 0, false},
     kDoorSysReadError},
    {"DoorSysTooShortGivesEmptyZeroAndFalse", door::ReadDoorSys, "DOOR.SYS",
     Join(First(kDoorSys, 9)), {"", 19200, 2, 0, 0, false}, std::nullopt},
    {"DoorSysEmptyFile", door::ReadDoorSys, "DOOR.SYS", "", {"", 0, 0, 0, 0, false},
     std::nullopt},
    {"DoorSysLfOnly", door::ReadDoorSys, "door.sys", Join(kDoorSys, "\n"), kDoorSysCaller,
     std::nullopt},
    {"DoorSysMixedLineEnds", door::ReadDoorSys, "Door.Sys", JoinMixed(kDoorSys), kDoorSysCaller,
     std::nullopt},
    {"DoorSysCrOnly", door::ReadDoorSys, "DOOR.SYS", Join(kDoorSys, "\r"), kDoorSysCaller,
     std::nullopt},
    {"DoorSysLastLineWithoutLineEnd", door::ReadDoorSys, "DOOR.SYS",
     Join(kDoorSys, "\r\n", false), kDoorSysCaller, std::nullopt},
    {"DoorSysEndMarkEndsTheFile", door::ReadDoorSys, "DOOR.SYS",
     Join(First(kDoorSys, 14)) + "\x1A" + Join(Lines(kDoorSys.begin() + 14, kDoorSys.end())),
     Changed(kDoorSysCaller, [](Caller& c) { c.level = 0, c.minutes = 0, c.ansi = false; }),
     std::nullopt},
    // DORINFO1.DEF
    {"DorinfoEmptyLastNameLeavesATrailingBlank", door::ReadDorinfo, "DORINFO1.DEF",
     Join(With(kDorinfo, {{8, ""}})), Changed(kDorinfoCaller, [](Caller& c) { c.name = "JOHN "; }),
     std::nullopt},
    {"DorinfoZeroBaudOnCom0IsLocal", door::ReadDorinfo, "DORINFO1.DEF",
     Join(With(kDorinfo, {{4, "COM0"}, {5, "0 BAUD,N,8,1"}})),
     Changed(kDorinfoCaller, [](Caller& c) { c.port = 0, c.baud = 0; }), std::nullopt},
    {"DorinfoRateIsReadEvenOnCom0", door::ReadDorinfo, "DORINFO1.DEF",
     Join(With(kDorinfo, {{4, "COM0"}, {5, "38400 BAUD,N,8,1"}})),
     Changed(kDorinfoCaller, [](Caller& c) { c.port = 0, c.baud = 38400; }), std::nullopt},
    {"DorinfoGraphicsOtherThanOneIsNoAnsi", door::ReadDorinfo, "dorinfo1.def",
     Join(With(kDorinfo, {{10, "2"}})),
     Changed(kDorinfoCaller, [](Caller& c) { c.ansi = false; }), std::nullopt},
    {"DorinfoTooShortHasABlankForAName", door::ReadDorinfo, "DORINFO1.DEF",
     Join(First(kDorinfo, 5)), {" ", 2400, 1, 0, 0, false}, std::nullopt},
    {"DorinfoAfterAFailedReadEveryReadIsEmpty", door::ReadDorinfo, "DORINFO1.DEF",
     Join(With(kDorinfo, {{5, "N/A BAUD"}})), {" ", 0, 1, 0, 0, false}, kDorinfoReadError},
    // CALLINFO.BBS
    {"CallinfoRateCode3Is9600", door::ReadCallinfo, "CALLINFO.BBS",
     Join(With(kCallinfo, {{2, "3"}})), Changed(kCallinfoCaller, [](Caller& c) { c.baud = 9600; }),
     std::nullopt},
    {"CallinfoRateCode5IsLocal", door::ReadCallinfo, "CALLINFO.BBS",
     Join(With(kCallinfo, {{2, "5"}})), Changed(kCallinfoCaller, [](Caller& c) { c.baud = 0; }),
     std::nullopt},
    {"CallinfoUnknownRateCodeLeavesZero", door::ReadCallinfo, "CALLINFO.BBS",
     Join(With(kCallinfo, {{2, "7"}})), Changed(kCallinfoCaller, [](Caller& c) { c.baud = 0; }),
     std::nullopt},
    {"CallinfoEmptyRateCodeIs2400", door::ReadCallinfo, "CALLINFO.BBS",
     Join(With(kCallinfo, {{2, ""}})), kCallinfoCaller, std::nullopt},
    {"CallinfoRateCodeWithABlankIsNoNumberSo2400", door::ReadCallinfo, "CALLINFO.BBS",
     Join(With(kCallinfo, {{2, "3 "}})), kCallinfoCaller, std::nullopt},
    {"CallinfoMonoIsNoAnsi", door::ReadCallinfo, "callinfo.bbs",
     Join(With(kCallinfo, {{6, "MONO"}})),
     Changed(kCallinfoCaller, [](Caller& c) { c.ansi = false; }), std::nullopt},
    {"CallinfoUnkeptNumberLineMustStillBeANumber", door::ReadCallinfo, "CALLINFO.BBS",
     Join(With(kCallinfo, {{35, "12abc"}})), kCallinfoCaller, kCallinfoReadError},
    {"CallinfoEmptyUnkeptNumberTakesTheNextLine", door::ReadCallinfo, "CALLINFO.BBS",
     Join(With(kCallinfo, {{35, ""}, {36, "N"}})), kCallinfoCaller, kCallinfoReadError},
    {"CallinfoWithoutLine35", door::ReadCallinfo, "CALLINFO.BBS", Join(First(kCallinfo, 34)),
     kCallinfoCaller, std::nullopt},
    // SFDOORS.DAT
    {"SfdoorsAnsiInLowerCaseIsNoAnsi", door::ReadSfdoors, "SFDOORS.DAT",
     Join(With(kSfdoors, {{10, "True"}})),
     Changed(kSfdoorsCaller, [](Caller& c) { c.ansi = false; }), std::nullopt},
    {"SfdoorsUnkeptLine24NotANumber", door::ReadSfdoors, "sfdoors.dat",
     Join(With(kSfdoors, {{24, "Y"}})), kSfdoorsCaller, kSfdoorsReadError},
    // CHAIN.TXT: seconds, low 16 bits signed, divided toward zero
    {"ChainSeconds5400", door::ReadChainTxt, "CHAIN.TXT", Join(kChain), kChainCaller,
     std::nullopt},
    {"ChainSeconds59", door::ReadChainTxt, "CHAIN.TXT", Join(With(kChain, {{16, "59"}})),
     Changed(kChainCaller, [](Caller& c) { c.minutes = 0; }), std::nullopt},
    {"ChainSecondsBeyond16Bits", door::ReadChainTxt, "chain.txt",
     Join(With(kChain, {{16, "70000"}})),  // 70000 - 65536 = 4464
     Changed(kChainCaller, [](Caller& c) { c.minutes = 74; }), std::nullopt},
    {"ChainSecondsNegativeIn16Bits", door::ReadChainTxt, "CHAIN.TXT",
     Join(With(kChain, {{16, "40000"}})),  // -25536 / 60
     Changed(kChainCaller, [](Caller& c) { c.minutes = -425; }), std::nullopt},
    {"ChainNegativeSecondsTowardZero", door::ReadChainTxt, "CHAIN.TXT",
     Join(With(kChain, {{16, "-119"}})),
     Changed(kChainCaller, [](Caller& c) { c.minutes = -1; }), std::nullopt},
    // CHAIN.TXT line 16 as WWIV 5 writes it: the whole seconds before the point.
    {"ChainWwiv5SecondsWithHundredths", door::ReadChainTxt, "CHAIN.TXT",
     Join(With(kChain, {{16, "2225.78"}})),
     Changed(kChainCaller, [](Caller& c) { c.minutes = 37; }), std::nullopt},
    {"ChainWwiv5SecondsRightAligned", door::ReadChainTxt, "CHAIN.TXT",
     Join(With(kChain, {{16, "    3480.00"}})),
     Changed(kChainCaller, [](Caller& c) { c.minutes = 58; }), std::nullopt},
    {"ChainWwiv5UnderAMinute", door::ReadChainTxt, "CHAIN.TXT",
     Join(With(kChain, {{16, "59.99"}})),
     Changed(kChainCaller, [](Caller& c) { c.minutes = 0; }), std::nullopt},
    {"ChainPointWithoutHundredthsIsAReadError", door::ReadChainTxt, "CHAIN.TXT",
     Join(With(kChain, {{16, "3480."}})),
     Changed(kChainCaller, [](Caller& c) { c.minutes = 0, c.baud = 0, c.port = 0; }),
     kChainReadError},
    {"ChainPointWithoutSecondsIsAReadError", door::ReadChainTxt, "CHAIN.TXT",
     Join(With(kChain, {{16, ".78"}})),
     Changed(kChainCaller, [](Caller& c) { c.minutes = 0, c.baud = 0, c.port = 0; }),
     kChainReadError},
    {"ChainFractionOtherThanDigitsIsAReadError", door::ReadChainTxt, "CHAIN.TXT",
     Join(With(kChain, {{16, "3480.5s"}})),
     Changed(kChainCaller, [](Caller& c) { c.minutes = 0, c.baud = 0, c.port = 0; }),
     kChainReadError},
    {"ChainPointOnAnotherLineIsStillAReadError", door::ReadChainTxt, "CHAIN.TXT",
     Join(With(kChain, {{11, "60.5"}})),
     Changed(kChainCaller,
             [](Caller& c) { c.level = 0, c.ansi = false, c.minutes = 0, c.baud = 0, c.port = 0; }),
     kChainReadError},
    // TRIBBS.SYS
    {"TribbsEmptyNumberLineShiftsTheRest", door::ReadTribbs, "TRIBBS.SYS",
     Join(With(kTribbs, {{11, ""}})),  // port from line 13, rate from line 14
     Changed(kTribbsCaller, [](Caller& c) { c.port = -27136, c.baud = 57600; }), std::nullopt},
    {"TribbsRateWithUnitIsAReadError", door::ReadTribbs, "TRIBBS.SYS",
     Join(With(kTribbs, {{13, "38400bps"}})),
     Changed(kTribbsCaller, [](Caller& c) { c.baud = 0; }), kTribbsReadError},
    {"TribbsLowerCaseName", door::ReadTribbs, "tribbs.sys", Join(kTribbs), kTribbsCaller,
     std::nullopt},
    {"TribbsAnsiNoInLowerCase", door::ReadTribbs, "Tribbs.Sys", Join(With(kTribbs, {{6, "y"}})),
     Changed(kTribbsCaller, [](Caller& c) { c.ansi = false; }), std::nullopt},
};

// The cases appear as Rules/DropFileEdgeTest.ReadsByTheRules/ followed by the text in what, so a
// filter can run a single rule.
INSTANTIATE_TEST_SUITE_P(Rules, DropFileEdgeTest, ::testing::ValuesIn(kEdgeCases),
                         [](const auto& info) { return std::string(info.param.what); });

// --- Finding the file -----------------------------------------------------

struct NotFoundCase {
  Reader reader;
  const char* fileName;
  const char* notFoundText;
};

const NotFoundCase kNotFound[] = {
    {door::ReadDoorSys, "door.sys", "DOOR.SYS not found!"},
    {door::ReadDorinfo, "dorinfo1.def", "DORINFO1.DEF not found!"},
    {door::ReadCallinfo, "callinfo.bbs", "CALLINFO.BBS not found!"},
    {door::ReadSfdoors, "sfdoors.dat", "SFDOORS.DAT not found!"},
    {door::ReadChainTxt, "chain.txt", "CHAIN.TXT not found!"},
    {door::ReadTribbs, "tribbs.sys", "TRIBBS.SYS not found!"},
};

TEST_F(DropFileTest, EachMissingFileIsNamedInItsMessage) {
  for (const NotFoundCase& c : kNotFound) {
    SCOPED_TRACE(c.notFoundText);
    // The host serves all six readers, while Expect wants exactly one notice, two beeps and the
    // notice in row 1. Without this reset the second reader would show two notices and fail.
    host.notices.clear();
    host.beeps = 0;
    host.Screen().ClearWindow();
    door::DoorContext door(host);  // a fresh door for each file
    door.session.DropPath = drop.DosPath();
    // 60 minutes and ANSI on are what an untouched session holds: a missing file ends the door
    // before a field is set. An empty file, in contrast, is read and gives 0 minutes and no ANSI.
    Expect(door, c.reader, Message{" ERROR: ", c.notFoundText}, {"", 0, 0, 0, 60, true});
  }
}

TEST_F(DropFileTest, SomethingThatCannotBeOpenedCountsAsMissing) {
  // A directory of the file's name does not open.
  std::filesystem::create_directory(drop.Path() / "DOOR.SYS");
  Expect(door, door::ReadDoorSys, Message{" ERROR: ", "DOOR.SYS not found!"}, {"", 0, 0, 0, 60, true});
}

// The door never writes a drop file: one it may only read (the BBS user's
// 0644 file, or one marked read-only) is read, one it may not read at all
// is missing. Each reader opens each of its files once, for reading.
TEST_F(DropFileTest, ADropFileIsOpenedOnceForReadingOnly) {
  testing_support::FakeFileSystem files;
  host.UseFiles(files);
  const std::string tribbs = drop.Path() / "TRIBBS.SYS";
  files.AddFile(tribbs, Join(kTribbs));
  files.MakeReadOnly(tribbs);
  // Opening for writing as well would fail on a read-only file, so a complete caller shows that
  // the reader asked for reading only.
  Expect(door, door::ReadTribbs, std::nullopt, kTribbsCaller);

  files.DenyAccess(tribbs);
  // The first door already holds the caller read above; the untouched values expected next need a
  // new one.
  door::DoorContext again(host);
  again.session.DropPath = drop.DosPath();
  Expect(again, door::ReadTribbs, Message{" ERROR: ", "TRIBBS.SYS not found!"},
         {"", 0, 0, 0, 60, true});

  // PCBoard is the one case with two files, and they must be opened in the order given. The
  // lower-case names show that the path opened has to be the spelling on disk, not the reader's
  // own.
  const struct {
    Reader reader;
    std::vector<const char*> names;  // as the BBS spelled them
  } cases[] = {
      {door::ReadDoorSys, {"DOOR.SYS"}},       {door::ReadDorinfo, {"DORINFO1.DEF"}},
      {door::ReadCallinfo, {"CALLINFO.BBS"}},  {door::ReadSfdoors, {"SFDOORS.DAT"}},
      {door::ReadChainTxt, {"chain.txt"}},     {door::ReadTribbs, {"tribbs.sys"}},
      {door::ReadPcboard, {"PCBOARD.SYS", "USERS"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names.front());
    testing_support::FakeFileSystem board;
    for (const char* name : c.names) {
      // 400 digits are not a sensible drop file. Whether the reader returns or ends the door does
      // not matter, so the exit code is thrown away and only the recorded accesses are judged.
      board.AddFile(drop.Path() / name, std::string(400, '1'));
      board.MakeReadOnly(drop.Path() / name);
    }
    host.UseFiles(board);
    door::DoorContext fresh(host);
    fresh.session.DropPath = drop.DosPath();
    (void)ExitCodeOf(host, [&] { c.reader(fresh); });
    std::vector<std::string> opened;
    for (const testing_support::FileAccess& access : board.accesses) {
      EXPECT_EQ(access.kind, testing_support::FileAccess::Kind::kOpen);
      EXPECT_EQ(access.mode, host::OpenMode::kRead);
      opened.push_back(access.path);
    }
    std::vector<std::string> expected;
    for (const char* name : c.names) expected.push_back(drop.Path() / name);
    // Comparing whole lists also catches a second open of the same file, an open of some other
    // file and a wrong order.
    EXPECT_EQ(opened, expected);
  }
}

TEST_F(DropFileTest, ADropPathInCapitalsStillFindsTheFile) {
  // The editor stores configuration line 2 in capitals.
  drop.Write("door.sys", Join(kDoorSys));
  // The whole path is put in capitals, the scratch directory's own names included, so on a
  // case-sensitive file system the reader must match directories as well as door.sys without
  // regard to case.
  std::string upper = drop.DosPath();
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  door.session.DropPath = upper;
  Expect(door, door::ReadDoorSys, std::nullopt, kDoorSysCaller);
}

}  // namespace
