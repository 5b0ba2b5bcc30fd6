// No value in a drop file may stop the door from ending: each reader's rate,
// port and time lines with values no BBS means (a negative rate, a port
// beyond 16 bits, minutes of every sign), the whole door run for a caller
// who answers nothing. It must end by itself - through its own watch, on the
// virtual clock - and what it sends must reach the line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/runtime/door_start.h"
#include "door/validation/door_program.h"
#include "validation_board.h"

namespace {

using namespace validation_testing;

// One drop file of a BBS type, with the numbers of its rate, port and time
// lines.
struct DropFileKind {
  const char* bbsType;
  const char* fileName;
  std::vector<std::string> lines;
  int rateLine, portLine, timeLine;  // 0: the file has no such number line
};

const DropFileKind kKinds[] = {
    {"GAP", "DOOR.SYS",
     {"COM1:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", "JOHN DOE", "X", "X", "X", "X",
      "30", "X", "X", "X", "45", "NG"},
     2, 0, 19},
    {"RBBS", "DORINFO1.DEF",
     {"BBS", "SYS", "OP", "COM1", "38400 BAUD,N,8,1", "0", "JOHN", "DOE", "X", "0", "25", "52"},
     5, 0, 12},
    {"SF", "SFDOORS.DAT",
     {"1", "JOHN DOE", "X", "X", "38400", "1", "45", "X", "X", "FALSE", "20", "X", "X", "X", "X",
      "X", "X", "X", "X", "X", "X", "X", "X", "0"},
     5, 6, 7},
    {"WWIV", "CHAIN.TXT",
     {"7", "X", "JOHN DOE", "X", "X", "X", "X", "X", "X", "X", "60", "X", "X", "0", "X", "5400",
      "X", "X", "X", "38400", "1"},
     20, 21, 16},
    {"TRIBBS", "TRIBBS.SYS",
     {"1", "JOHN DOE", "X", "75", "X", "N", "33", "X", "X", "X", "1", "1", "38400"},
     13, 12, 7},
};

const char* const kRates[] = {"-32769", "-2147483648", "2147483647", "-1", "1", "230400"};
const char* const kPorts[] = {"-1", "5", "32767", "65535", "-32768"};
const char* const kTimes[] = {"-32768", "32767", "-1", "0", "2147483647"};

struct ValueCase {
  std::string name;
  const DropFileKind* kind;
  int line;
  std::string value;
};

std::vector<ValueCase> AllCases() {
  std::vector<ValueCase> cases;
  for (const DropFileKind& kind : kKinds) {
    const auto add = [&](const char* field, int line, const char* const* values, size_t count) {
      for (size_t i = 0; line != 0 && i < count; ++i)
        cases.push_back({std::string(kind.bbsType) + "_" + field + "_" + std::to_string(i), &kind,
                         line, values[i]});
    };
    add("Rate", kind.rateLine, kRates, std::size(kRates));
    add("Port", kind.portLine, kPorts, std::size(kPorts));
    add("Time", kind.timeLine, kTimes, std::size(kTimes));
  }
  return cases;
}

void PrintTo(const ValueCase& c, std::ostream* os) {
  *os << c.kind->fileName << " line " << c.line << " \"" << c.value << "\"";
}

class DropFileValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(DropFileValueTest, TheDoorStillEndsByItself) {
  ScratchDirectory board{ScratchDirectory::kAsCurrent};
  StockBoard(board);
  ScratchDirectory drop;
  const ValueCase& c = GetParam();
  std::vector<std::string> lines = c.kind->lines;
  lines[c.line - 1] = c.value;
  drop.Write(c.kind->fileName, DosLines(lines));
  board.Write("TMARK.CFG", DosLines({c.kind->bbsType, drop.Path().string(), "THE BOARD",
                                     "THE SYSOP", "0", "20", "30"}));

  WatchedHost fake;
  // Hours of virtual time: an end that never comes fails instead of hanging.
  fake.starvationLimit = fake.NowMilliseconds() + 6LL * 3600 * 1000;
  door::ValidationContext door(fake);
  const std::optional<int> code = ExitCodeOf(fake, [&] {
    door::DoorStart(door, {"TMARK.CFG"});
    door::DoorMain(door);
  });
  ASSERT_TRUE(code.has_value());
  EXPECT_TRUE(*code == 0 || *code == 255) << *code;
  // A caller on a line the door opened heard from it.
  if (door.session.Remote() && fake.openedPort != 0) {
    EXPECT_FALSE(fake.line.sent.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(EveryReader, DropFileValueTest, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
