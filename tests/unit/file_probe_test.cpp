#include "shared/file_probe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using host::OpenMode;

class FileProbeTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tollmark-probe-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string dir_;
};

TEST_F(FileProbeTest, TellsWhetherAFileOpensAndLeavesTheDirectoryAsItWas) {
  const std::string present = dir_ + "/Rules.Dat";
  std::ofstream(present, std::ios::binary) << "rules\r\n";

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
  const std::string readOnly = dir_ + "/door.sys";
  std::ofstream(readOnly, std::ios::binary) << "COM1:\r\n";
  ::chmod(readOnly.c_str(), 0444);

  EXPECT_TRUE(shared::OpensForReading(readOnly));
  EXPECT_EQ(shared::ProbeOpen(readOnly, OpenMode::kReadWrite), host::kDosAccessDenied);
}

}  // namespace
