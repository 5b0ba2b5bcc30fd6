#include "shared/config_file.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "host/files.h"

namespace {

namespace fs = std::filesystem;
using shared::ConfigHead;
using shared::ConfigReadStatus;

const std::string kFixtures = std::string(TOLLMARK_FIXTURES) + "/shared";

class ConfigFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tollmark-config-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& bytes, const std::string& name = "tmark.cfg") {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
    return dir_ + "/" + name;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string dir_;
};

TEST_F(ConfigFileTest, HeadAsTheEditorWritesIt) {
  const std::string path = Write("SF\r\nC:\\BBS\r\nTHE BOARD\r\nJOHN DOE\r\n0\r\n20\r\n30\r\n");
  ConfigHead head;
  ASSERT_EQ(shared::ReadConfigHead(path, &head), ConfigReadStatus::kOk);
  EXPECT_EQ(head.bbsType, "SF");
  EXPECT_EQ(head.dropPath, "C:\\BBS");
  EXPECT_EQ(head.lockedBaud, 0);
}

TEST_F(ConfigFileTest, LockedRateOfLineFive) {
  struct Case {
    std::string line5AndAfter;
    ConfigReadStatus status;
    int32_t lockedBaud;
  } cases[] = {
      {"4800\r\n20\r\n30\r\n", ConfigReadStatus::kOk, 4800},
      {"$9600\r\n20\r\n30\r\n", ConfigReadStatus::kOk, 38400},
      {" 115200 \r\n", ConfigReadStatus::kOk, 115200},
      // An empty line 5 takes its number from the next line that holds text.
      {"\r\n20\r\n30\r\n", ConfigReadStatus::kOk, 20},
      {"", ConfigReadStatus::kOk, 0},  // fewer than five lines
      {"12abc\r\n20\r\n30\r\n", ConfigReadStatus::kReadError, 0},
      {"\r\nSF\r\n", ConfigReadStatus::kReadError, 0},
      {"$FFFFFFFF\r\n", ConfigReadStatus::kReadError, 0},
  };
  for (const Case& c : cases) {
    const std::string path = Write("SF\r\nC:\\BBS\r\nTHE BOARD\r\nJOHN DOE\r\n" + c.line5AndAfter);
    ConfigHead head;
    ASSERT_EQ(shared::ReadConfigHead(path, &head), c.status) << testing::PrintToString(c.line5AndAfter);
    if (c.status == ConfigReadStatus::kOk) {
      EXPECT_EQ(head.lockedBaud, c.lockedBaud);
    }
  }
}

TEST_F(ConfigFileTest, ShortFilesReadAsEmptyLines) {
  ConfigHead head;
  ASSERT_EQ(shared::ReadConfigHead(Write("GAP"), &head), ConfigReadStatus::kOk);
  EXPECT_EQ(head.bbsType, "GAP");
  EXPECT_EQ(head.dropPath, "");
  EXPECT_EQ(head.lockedBaud, 0);
  std::array<std::string, 7> lines;
  ASSERT_EQ(shared::ReadConfigLines(Write("SF\r\nC:\\BBS\r\n"), &lines), host::kDosOk);
  EXPECT_EQ(lines, (std::array<std::string, 7>{"SF", "C:\\BBS", "", "", "", "", ""}));
}

TEST_F(ConfigFileTest, FilesThatCannotBeOpened) {
  ConfigHead head;
  EXPECT_EQ(shared::ReadConfigHead(dir_ + "/missing.cfg", &head), ConfigReadStatus::kCannotOpen);
  EXPECT_EQ(shared::ReadConfigHead(dir_, &head), ConfigReadStatus::kCannotOpen);  // a directory
  std::array<std::string, 7> lines;
  EXPECT_EQ(shared::ReadConfigLines(dir_ + "/missing.cfg", &lines), host::kDosFileNotFound);
  EXPECT_EQ(shared::ReadConfigLines(dir_ + "/none/tmark.cfg", &lines), host::kDosPathNotFound);
}

// BBS software on Linux writes LF-only and mixed line ends; they must read
// as the same seven lines as CR LF, or the door's rewrite would destroy the
// BBS's file.
TEST_F(ConfigFileTest, LfOnlyAndMixedLineEndsReadAsSevenLines) {
  for (const char* fixture : {"lf_only.cfg", "mixed_line_ends.cfg"}) {
    const std::string path = kFixtures + "/" + fixture;
    ConfigHead head;
    ASSERT_EQ(shared::ReadConfigHead(path, &head), ConfigReadStatus::kOk) << fixture;
    EXPECT_EQ(head.dropPath, "/home/bbs/node1") << fixture;
    EXPECT_EQ(head.lockedBaud, 38400) << fixture;
    std::array<std::string, 7> lines;
    ASSERT_EQ(shared::ReadConfigLines(path, &lines), host::kDosOk);
    EXPECT_EQ(lines[5], "20") << fixture;
    EXPECT_EQ(shared::ConfigMinutes(lines[6]), 30) << fixture;
  }
}

TEST_F(ConfigFileTest, PathIsMatchedIgnoringCase) {
  Write("sf\r\n", "Tmark.Cfg");
  ConfigHead head;
  ASSERT_EQ(shared::ReadConfigHead(dir_ + "\\TMARK.CFG", &head), ConfigReadStatus::kOk);
  EXPECT_EQ(head.bbsType, "sf");
}

TEST(ConfigMinutes, LineSeven) {
  struct Case {
    const char* line;
    int16_t minutes;
  } cases[] = {
      {"30", 30},        {"  30 ", 30},   {"30 minutes", 0}, {"", 0},          {"   ", 0},
      {"-5", -5},        {"$1E", 30},     {"3 0", 0},        {"\t30", 0},      {"65536", 0},
      {"65566", 30},     {"32768", -32768}, {"-1", -1},      {"99999999999", 0}, {"+ 30", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(shared::ConfigMinutes(c.line), c.minutes) << '"' << c.line << '"';
}

TEST_F(ConfigFileTest, WriteReplacesAllSevenLinesWithCrLf) {
  Write("old line 1\r\nold\r\nold\r\nold\r\nold\r\nold\r\nold\r\nold line 8\r\n", "TMARK.CFG");
  const std::array<std::string, 7> lines{"SF", "C:\\BBS", "THE BOARD", "JOHN DOE", "0", "20", ""};
  ASSERT_EQ(shared::WriteConfigFile(dir_ + "/TMARK.CFG", lines), host::kDosOk);
  EXPECT_EQ(Read("TMARK.CFG"), "SF\r\nC:\\BBS\r\nTHE BOARD\r\nJOHN DOE\r\n0\r\n20\r\n\r\n");
  std::array<std::string, 7> back;
  ASSERT_EQ(shared::ReadConfigLines(dir_ + "/TMARK.CFG", &back), host::kDosOk);
  EXPECT_EQ(back, lines);

  fs::create_directory(dir_ + "/Folder");
  EXPECT_EQ(shared::WriteConfigFile(dir_ + "/FOLDER", lines), host::kDosAccessDenied);
  EXPECT_EQ(shared::WriteConfigFile(dir_ + "/none/TMARK.CFG", lines), host::kDosPathNotFound);
}

}  // namespace
