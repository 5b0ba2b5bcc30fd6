// DOOR32.SYS as the BBSes write it, and the shapes a file can take, read
// with the rules of the other text drop files.

#include "door/runtime/door32_drop_file.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "bbs_fixtures.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

struct Door32Case {
  const char* what;
  std::string bytes;
  door::Door32Sys expected;
  bool readFailed;
};

void PrintTo(const Door32Case& c, std::ostream* os) { *os << c.what; }

}  // namespace

namespace door {
void PrintTo(const Door32Sys& f, std::ostream* os) {
  *os << "{" << f.CommType << ", " << f.Handle << ", " << f.BaudRate << ", \"" << f.BbsName
      << "\", " << f.UserNumber << ", \"" << f.RealName << "\", \"" << f.Alias << "\", "
      << f.SecurityLevel << ", " << f.MinutesLeft << ", " << f.Ansi << ", " << f.Node << "}";
}
}  // namespace door

namespace {

class Door32Reading : public ::testing::TestWithParam<Door32Case> {};

TEST_P(Door32Reading, Fields) {
  const Door32Case& c = GetParam();
  bool failed = !c.readFailed;
  EXPECT_EQ(door::ParseDoor32Sys(Bytes(c.bytes), &failed), c.expected);
  EXPECT_EQ(failed, c.readFailed);
}

using bbs_testing::BbsFixture;

INSTANTIATE_TEST_SUITE_P(
    Cases, Door32Reading,
    ::testing::Values(
        // Synchronet's Socket I/O: its loop-back socket as descriptor 9 (%H).
        Door32Case{"Synchronet", BbsFixture("synchronet/socket/DOOR32.SYS"),
                   {2, 9, 38400, "Synchronet BBS for Linux  Version 3.22a", 7, "Dana Whitfield",
                    "Osprey", 10, 60, true, 1},
                   false},
        // WWIV on Linux: comm type 0 with the socket's number, line 9 in seconds.
        Door32Case{"Wwiv", BbsFixture("wwiv/door32.sys"),
                   {0, 7, 38400, "WWIV 5.9.0", 3, "Owen Park", "RIVET", 10, 3540, true, 2}, false},
        // LF only; handle 0: standard input and output.
        Door32Case{"Mystic", BbsFixture("mystic/door32.sys"),
                   {2, 0, 38400, "Mystic 1.10 A38", 12, "Lena Ortiz", "lortiz", 20, 45, true, 1},
                   false},
        // Line 10 the word ANSI.
        Door32Case{"Maximus", BbsFixture("maximus/node03/door32.sys"),
                   {2, 5, 38400, "Harbour Max", 5, "Victor Hale", "Victor Hale", 20, 60, true, 3},
                   false},
        // No handle at all.
        Door32Case{"Enigma", BbsFixture("enigma/node1/door32.sys"),
                   {2, -1, 115200, "Quiet Harbor", 4, "Sam Quill", "squill", 30, 546, true, 1},
                   false},
        // A short file is no error: the missing lines read as empty and 0.
        Door32Case{"ShortFile", "0\r\n0\r\n0\r\nLOCAL BBS\r\n1\r\nSYSOP",
                   {0, 0, 0, "LOCAL BBS", 1, "SYSOP", "", 0, 0, false, 0}, false},
        Door32Case{"EmptyFile", "", {}, false},
        // A number line with text in it is a read error; the fields before
        // it are filled, every later read gives 0.
        Door32Case{"LevelNotANumber",
                   "2\r\n7\r\n38400\r\nBBS\r\n3\r\nAnn Lee\r\nann\r\nten\r\n60\r\n1\r\n2\r\n",
                   {2, 7, 38400, "BBS", 3, "Ann Lee", "ann", 0, 0, false, 0}, true},
        // The number rule takes the low 16 bits of the level and minutes.
        Door32Case{"SixteenBitFields",
                   "1\n4\n2400\nBBS\n70000\nAnn Lee\nann\n65537\n-1\n3\n12\n",
                   {1, 4, 2400, "BBS", 70000, "Ann Lee", "ann", 1, -1, true, 12}, false}),
    [](const auto& info) { return std::string(info.param.what); });

struct CallerCase {
  const char* what;
  door::Door32Sys file;
  bool lineNamed;  // TMARK_COM1, or standard input and output taken for the line
  int16_t comPort;
  int32_t baudRate;
  bool ansi;
};

void PrintTo(const CallerCase& c, std::ostream* os) { *os << c.what; }

class Door32Caller : public ::testing::TestWithParam<CallerCase> {};

TEST_P(Door32Caller, SessionFields) {
  const CallerCase& c = GetParam();
  door::DoorSession session;
  door::StoreDoor32Caller(c.file, c.lineNamed, session);
  EXPECT_EQ(session.ComPort, c.comPort);
  EXPECT_EQ(session.BaudRate, c.baudRate);
  EXPECT_EQ(session.AnsiMode, c.ansi);
  EXPECT_EQ(session.CallerName, c.file.RealName);
  EXPECT_EQ(session.SecurityLevel, c.file.SecurityLevel);
  EXPECT_EQ(session.TimeLimit, c.file.MinutesLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Door32Caller,
    ::testing::Values(
        CallerCase{"Telnet", {2, 9, 38400, "", 7, "Dana Whitfield", "Dana", 10, 60, true, 1},
                   false, 1, 38400, true},
        CallerCase{"Serial", {1, 3, 2400, "", 7, "Ann Lee", "ann", 10, 60, false, 1}, false, 1,
                   2400, false},
        CallerCase{"TelnetNamedLine", {2, 9, 19200, "", 7, "Ann Lee", "ann", 10, 60, true, 1},
                   true, 1, 19200, true},
        // A caller on a line with no rate still counts as remote.
        CallerCase{"TelnetWithoutRate", {2, 9, 0, "", 7, "Ann Lee", "ann", 10, 60, true, 1},
                   false, 1, door::kDoor32RateWhenNone, true},
        // Local: no port and no caller on the line, whatever the rate says.
        CallerCase{"Local", {0, 0, 38400, "", 1, "Sysop", "sysop", 100, 60, true, 1}, false, 0,
                   0, true},
        // Comm type 0 with a line for COM1 (WWIV's and Synchronet's Standard
        // I/O callers on standard input and output, or TMARK_COM1 set): the
        // caller is on that line, at the file's rate or the rate of none.
        CallerCase{"WwivOnItsTerminal", {0, 4, 38400, "", 1, "Ann Lee", "ann", 10, 60, true, 3},
                   true, 1, 38400, true},
        CallerCase{"SynchronetStandardIo",
                   {0, -1, 0, "", 1, "Ann Lee", "ann", 10, 60, true, 3}, true, 1,
                   door::kDoor32RateWhenNone, true}),
    [](const auto& info) { return std::string(info.param.what); });

// Line 10 as the BBSes fill it: a number by the DOOR32.SYS list, or a word
// (Maximus). Nothing on the line stops the door.
struct EmulationCase {
  const char* line;
  bool ansi;
};

class Door32Emulation : public ::testing::TestWithParam<EmulationCase> {};

TEST_P(Door32Emulation, LineTenGivesTheTerminal) {
  const EmulationCase& c = GetParam();
  EXPECT_EQ(door::Door32EmulationIsAnsi(c.line), c.ansi) << '"' << c.line << '"';

  // The same line inside a whole file: read without error, node after it.
  const std::string file = std::string("2\n5\n38400\nBBS\n3\nAnn Lee\nann\n10\n60\n") + c.line +
                           "\n4\n";
  bool failed = true;
  const door::Door32Sys read = door::ParseDoor32Sys(Bytes(file), &failed);
  EXPECT_FALSE(failed) << '"' << c.line << '"';
  EXPECT_EQ(read.Ansi, c.ansi) << '"' << c.line << '"';
  EXPECT_EQ(read.Node, 4) << '"' << c.line << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Door32Emulation,
    ::testing::Values(EmulationCase{"0", false}, EmulationCase{"1", true},
                      EmulationCase{"2", true}, EmulationCase{"3", true},
                      EmulationCase{"4", true}, EmulationCase{"-1", false},
                      EmulationCase{"ANSI", true}, EmulationCase{"ASCII", false},
                      EmulationCase{"AVATAR", true}, EmulationCase{"ansi", true},
                      EmulationCase{" ANSI ", true}, EmulationCase{"RIP", false},
                      EmulationCase{"", false}, EmulationCase{"ANSI-BBS", false},
                      EmulationCase{"1 ANSI", false}));

}  // namespace
