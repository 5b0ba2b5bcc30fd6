/*
 * Checks the probes that try to open a file and report only whether, or with which DOS error, that
 * worked. The first test runs on a real directory and also makes sure that probing changes nothing
 * there; the second uses the fake file system, where access rights can be set at will.
 */
#include "shared/file_probe.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "host/real_file_system.h"
#include "support/fake_file_system.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using host::OpenMode;

class FileProbeTest : public testing::Test {
 protected:
  testing_support::ScratchDirectory temp_;
  // Built from temp_, so it must stay declared after it.
  const std::string dir_ = temp_.Path().string();
  host::RealFileSystem files_;
};

TEST_F(FileProbeTest, TellsWhetherAFileOpensAndLeavesTheDirectoryAsItWas) {
  const std::string present = temp_.Write("Rules.Dat", "rules\r\n");

  EXPECT_EQ(shared::ProbeOpen(files_, present, OpenMode::kRead), host::kDosOk);
  // Other case and a backslash still reach "Rules.Dat".
  EXPECT_EQ(shared::ProbeOpen(files_, dir_ + "\\RULES.DAT", OpenMode::kReadWrite), host::kDosOk);
  EXPECT_TRUE(shared::OpensForReading(files_, present));

  EXPECT_EQ(shared::ProbeOpen(files_, dir_ + "/Valid.Dat", OpenMode::kReadWrite), host::kDosFileNotFound);
  // A missing directory gives a different error than a missing file.
  EXPECT_EQ(shared::ProbeOpen(files_, dir_ + "/none/Valid.Dat", OpenMode::kRead), host::kDosPathNotFound);
  EXPECT_FALSE(shared::OpensForReading(files_, dir_ + "/Valid.Dat"));

  // Nothing is created, and the present file keeps its bytes.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  // Five letters plus CR and LF.
  EXPECT_EQ(fs::file_size(present), 7u);
}

TEST(FileProbe, AReadOnlyFileOpensForReadingOnly) {
  testing_support::FakeFileSystem files;
  files.AddFile("/bbs/door.sys", "COM1:\r\n");
  files.MakeReadOnly("/bbs/door.sys");
  EXPECT_TRUE(shared::OpensForReading(files, "/BBS\\DOOR.SYS"));
  EXPECT_EQ(shared::ProbeOpen(files, "/BBS\\DOOR.SYS", OpenMode::kReadWrite), host::kDosAccessDenied);
  // A file of another user that may not be read at all.
  files.DenyAccess("/bbs/door.sys");
  EXPECT_FALSE(shared::OpensForReading(files, "/BBS\\DOOR.SYS"));
}

}  // namespace
