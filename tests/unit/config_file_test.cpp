/*
 * Checks how the seven-line configuration file is read and rewritten. The fixture tests use real
 * files in a scratch directory, through the real file system, because line ends, letter case,
 * owner and mode matter there. The failed writes run on a fake file system, where a full disk or a
 * refusal can be arranged. Two readers are compared: one interprets the head (board type, drop
 * path, locked rate), the other returns the seven lines as text.
 */
#include "shared/config_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "host/real_file_system.h"
#include "support/fake_file_system.h"
#include "support/result_testing.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using shared::ConfigHead;
using testing_support::Ok;

const std::string kFixtures = std::string(TOLLMARK_FIXTURES) + "/shared";

class ConfigFileTest : public testing::Test {
 protected:

  std::string Write(const std::string& bytes, const std::string& name = "tmark.cfg") {
    // Binary mode keeps the line ends as given. The temporary stream closes at the end of the
    // statement, so the file is complete before its path is returned.
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
    return dir_ + "/" + name;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  host::Result<ConfigHead> Head(const std::string& path) { return shared::ReadConfigHead(files_, path); }
  host::Result<shared::ConfigLines> Lines(const std::string& path) {
    return shared::ReadConfigLines(files_, path);
  }

  // Must be declared before dir_, which is initialised from it.
  testing_support::ScratchDirectory scratch_;
  const std::string dir_ = scratch_.Path().string();
  host::RealFileSystem files_;
};

TEST_F(ConfigFileTest, HeadAsTheEditorWritesIt) {
  const std::string path = Write("SF\r\nC:\\BBS\r\nTHE BOARD\r\nJOHN DOE\r\n0\r\n20\r\n30\r\n");
  const ConfigHead head = Ok(Head(path));
  EXPECT_EQ(head.bbsType, "SF");
  EXPECT_EQ(head.dropPath, "C:\\BBS");
  EXPECT_EQ(head.lockedBaud, 0);
}

TEST_F(ConfigFileTest, LockedRateOfLineFive) {
  struct Case {
    std::string line5AndAfter;
    host::DosError status;
    int32_t lockedBaud;
  } cases[] = {
      {"4800\r\n20\r\n30\r\n", host::kDosOk, 4800},
      {"$9600\r\n20\r\n30\r\n", host::kDosOk, 38400},
      {" 115200 \r\n", host::kDosOk, 115200},
      // An empty line 5 takes its number from the next line that holds text.
      {"\r\n20\r\n30\r\n", host::kDosOk, 20},
      {"", host::kDosOk, 0},  // fewer than five lines
      {"12abc\r\n20\r\n30\r\n", host::kDosInvalidNumber, 0},
      {"\r\nSF\r\n", host::kDosInvalidNumber, 0},
      {"$FFFFFFFF\r\n", host::kDosInvalidNumber, 0},
  };
  for (const Case& c : cases) {
    const std::string path = Write("SF\r\nC:\\BBS\r\nTHE BOARD\r\nJOHN DOE\r\n" + c.line5AndAfter);
    const host::Result<ConfigHead> head = Head(path);
    // The status comes first, because the rate may be looked at only when there is a result.
    ASSERT_EQ(head.error(), c.status) << testing::PrintToString(c.line5AndAfter);
    if (c.status == host::kDosOk) {
      EXPECT_EQ(head->lockedBaud, c.lockedBaud);
    }
  }
}

TEST_F(ConfigFileTest, ShortFilesReadAsEmptyLines) {
  const ConfigHead head = Ok(Head(Write("GAP")));
  EXPECT_EQ(head.bbsType, "GAP");
  EXPECT_EQ(head.dropPath, "");
  EXPECT_EQ(head.lockedBaud, 0);
  // Lines beyond the end of the file come back as empty strings, so there are seven entries
  // whatever the file's length.
  EXPECT_EQ(Ok(Lines(Write("SF\r\nC:\\BBS\r\n"))), (std::array<std::string, 7>{"SF", "C:\\BBS", "", "", "", "", ""}));
}

TEST_F(ConfigFileTest, FilesThatCannotBeOpened) {
  EXPECT_EQ(Head(dir_ + "/missing.cfg").error(), host::kDosFileNotFound);
  EXPECT_EQ(Head(dir_).error(), host::kDosAccessDenied);  // a directory
  EXPECT_EQ(Lines(dir_ + "/missing.cfg").error(), host::kDosFileNotFound);
  // A missing directory has its own error, distinct from a missing file in a directory that
  // exists.
  EXPECT_EQ(Lines(dir_ + "/none/tmark.cfg").error(), host::kDosPathNotFound);
}

// BBS software on Linux writes LF-only and mixed line ends; they must read
// as the same seven lines as CR LF, or the door's rewrite would destroy the
// BBS's file.
TEST_F(ConfigFileTest, LfOnlyAndMixedLineEndsReadAsSevenLines) {
  for (const char* fixture : {"lf_only.cfg", "mixed_line_ends.cfg"}) {
    const std::string path = kFixtures + "/" + fixture;
    const ConfigHead head = Ok(Head(path));
    EXPECT_EQ(head.dropPath, "/home/bbs/node1") << fixture;
    EXPECT_EQ(head.lockedBaud, 38400) << fixture;
    const shared::ConfigLines lines = Ok(Lines(path));
    EXPECT_EQ(lines[5], "20") << fixture;
    // The blanks survive: this reader hands the text over as it stands and leaves numbers to
    // others.
    EXPECT_EQ(lines[6], "  30 ") << fixture;
  }
}

TEST_F(ConfigFileTest, PathIsMatchedIgnoringCase) {
  Write("sf\r\n", "Tmark.Cfg");
  // The backslash has to work as a separator too, since DOS-style paths are accepted here.
  EXPECT_EQ(Ok(Head(dir_ + "\\TMARK.CFG")).bbsType, "sf");
}

TEST_F(ConfigFileTest, WriteReplacesAllSevenLinesWithCrLfKeepingOwnerAndMode) {
  // Eight lines to begin with, so that the rewrite also has to drop the one beyond the seventh.
  Write("old line 1\r\nold\r\nold\r\nold\r\nold\r\nold\r\nold\r\nold line 8\r\n", "TMARK.CFG");
  // Giving a file to another user takes root rights on Linux; without them the test stops here.
  ASSERT_EQ(::chown((dir_ + "/TMARK.CFG").c_str(), 1234, 100), 0);
  ASSERT_EQ(::chmod((dir_ + "/TMARK.CFG").c_str(), 0640), 0);
  const shared::ConfigLines lines{"SF", "C:\\BBS", "THE BOARD", "JOHN DOE", "0", "20", ""};
  ASSERT_EQ(shared::WriteConfigFile(files_, dir_ + "/TMARK.CFG", lines), host::kDosOk);
  // The empty seventh line is still written with its line end, so the file ends in two of them.
  EXPECT_EQ(Read("TMARK.CFG"), "SF\r\nC:\\BBS\r\nTHE BOARD\r\nJOHN DOE\r\n0\r\n20\r\n\r\n");
  EXPECT_EQ(Ok(Lines(dir_ + "/TMARK.CFG")), lines);
  struct stat st {};
  ASSERT_EQ(::stat((dir_ + "/TMARK.CFG").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 100u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // One entry in the directory: the rewrite has left no temporary or backup file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

  fs::create_directory(dir_ + "/Folder");
  // The name matches "Folder" despite its case, and a directory cannot be replaced by the file.
  EXPECT_EQ(shared::WriteConfigFile(files_, dir_ + "/FOLDER", lines), host::kDosAccessDenied);
  EXPECT_EQ(shared::WriteConfigFile(files_, dir_ + "/none/TMARK.CFG", lines), host::kDosPathNotFound);
}

// A write that fails part-way (a full disk, a file the editor may not write)
// leaves the old configuration whole: the door can still start.
TEST(ConfigFileWrite, AFailedWriteLeavesTheOldFileWhole) {
  const std::string old = "SF\r\nC:\\BBS\r\nTHE BOARD\r\nJOHN DOE\r\n0\r\n20\r\n30\r\n";
  const shared::ConfigLines lines{"SF", "C:\\NEWBBS", "THE BOARD", "JOHN DOE", "0", "25", "60"};
  // Filling the disk after 0 bytes fails the write at once; after 20 it fails inside the third
  // line, when part of the new text has already been taken.
  struct Case {
    const char* fault;
    std::function<void(testing_support::FakeFileSystem&)> arrange;
    host::DosError error;
  } cases[] = {
      {"full disk at the first byte", [](auto& f) { f.FillDiskAfter(0); }, host::kDosWriteError},
      {"full disk part-way", [](auto& f) { f.FillDiskAfter(20); }, host::kDosWriteError},
      {"read-only file", [](auto& f) { f.MakeReadOnly("/board/TMARK.CFG"); }, host::kDosAccessDenied},
      {"writes refused", [](auto& f) { f.RefuseWrites("/board/TMARK.CFG"); }, host::kDosWriteError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    testing_support::FakeFileSystem files;
    files.AddFile("/board/TMARK.CFG", old);
    // The fault is set up after the old file is in place, so that it strikes the rewrite alone.
    c.arrange(files);
    EXPECT_EQ(shared::WriteConfigFile(files, shared::kConfigFileName, lines), c.error);
    EXPECT_EQ(files.Contents("/board/TMARK.CFG"), old);
    // A failed write has to clean up after itself as well: the old file is the sole entry.
    EXPECT_EQ(files.Entries("/board"), std::vector<std::string>{"TMARK.CFG"});
  }
}

}  // namespace
