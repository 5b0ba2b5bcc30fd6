// MODUSER.DAT, the file Synchronet reads back from the drop directory.

#include "door/validation/moduser_file.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct ModuserCase {
  const char* what;
  std::string level;
  int32_t minutes;
  std::string expected;
};

void PrintTo(const ModuserCase& c, std::ostream* os) { *os << c.what; }

class ModuserFile : public ::testing::TestWithParam<ModuserCase> {};

TEST_P(ModuserFile, Bytes) {
  const ModuserCase& c = GetParam();
  EXPECT_EQ(door::ModuserFileBytes(c.level, c.minutes), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModuserFile,
    ::testing::Values(
        // Line 1 (credits) empty, line 2 the level, lines 3-8 empty, line 9
        // the minutes to add.
        ModuserCase{"LevelAndMinutes", "25", 30,
                    "\r\n25\r\n\r\n\r\n\r\n\r\n\r\n\r\n30\r\n"},
        ModuserCase{"NoMinutes", "60", 0, "\r\n60\r\n\r\n\r\n\r\n\r\n\r\n\r\n0\r\n"},
        // An empty configured level leaves the level as it is.
        ModuserCase{"EmptyLevel", "", 15, "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n15\r\n"},
        // Line breaks in the configured level cannot move the minutes.
        ModuserCase{"LevelWithLineBreaks", "2\r\n5", 1092,
                    "\r\n25\r\n\r\n\r\n\r\n\r\n\r\n\r\n1092\r\n"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
