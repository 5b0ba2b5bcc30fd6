#include "shared/file_probe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "door_files_fixture.h"

namespace {

namespace fs = std::filesystem;
using host::OpenMode;

class FileProbeTest : public testing::Test {
 protected:
  door_test::TempDirectory temp_;
  const std::string& dir_ = temp_.path();
};

TEST_F(FileProbeTest, TellsWhetherAFileOpensAndLeavesTheDirectoryAsItWas) {
  const std::string present = temp_.Write("Rules.Dat", "rules\r\n");

  EXPECT_EQ(shared::ProbeOpen(present, OpenMode::kRead), host::kDosOk);
  EXPECT_EQ(shared::ProbeOpen(dir_ + "\\RULES.DAT", OpenMode::kReadWrite), host::kDosOk);
  EXPECT_TRUE(shared::OpensForReading(present));

  EXPECT_EQ(shared::ProbeOpen(dir_ + "/Valid.Dat", OpenMode::kReadWrite), host::kDosFileNotFound);
  EXPECT_EQ(shared::ProbeOpen(dir_ + "/none/Valid.Dat", OpenMode::kRead), host::kDosPathNotFound);
  EXPECT_FALSE(shared::OpensForReading(dir_ + "/Valid.Dat"));

  // Nothing is created, and the present file keeps its bytes.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  EXPECT_EQ(fs::file_size(present), 7u);
}

TEST_F(FileProbeTest, AReadOnlyFileOpensForReadingOnly) {
  if (::geteuid() == 0) GTEST_SKIP() << "root opens read-only files for writing";
  const std::string readOnly = temp_.Write("door.sys", "COM1:\r\n");
  ::chmod(readOnly.c_str(), 0444);

  EXPECT_TRUE(shared::OpensForReading(readOnly));
  EXPECT_EQ(shared::ProbeOpen(readOnly, OpenMode::kReadWrite), host::kDosAccessDenied);
}

}  // namespace
