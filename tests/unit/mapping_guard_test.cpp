// Reading through a mapping of a file that another program cuts short: the
// guarded read ends, the program goes on; a bus error of any other access
// still ends the program.

#include "host/mapping_guard.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "host/real_file_system.h"
#include "support/scratch_directory.h"

namespace {

// A file of three pages, mapped whole: every byte is its page's number.
class MappedFile {
 public:
  MappedFile() {
    fd_ = open((scratch_.Path() / "MAPPED.BIN").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    for (int page = 0; page < 3; ++page) {
      const std::string bytes(page_, static_cast<char>('0' + page));
      if (write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) ADD_FAILURE() << "write";
    }
    void* at = mmap(nullptr, Length(), PROT_READ, MAP_SHARED, fd_, 0);
    mapping_ = at == MAP_FAILED ? nullptr : static_cast<const uint8_t*>(at);
  }
  ~MappedFile() {
    if (mapping_) munmap(const_cast<uint8_t*>(mapping_), Length());
    close(fd_);
  }
  size_t Length() const { return 3 * page_; }
  size_t Page() const { return page_; }
  const uint8_t* Mapping() const { return mapping_; }
  void CutTo(size_t size) {
    if (ftruncate(fd_, static_cast<off_t>(size)) != 0) ADD_FAILURE() << "ftruncate";
  }

 private:
  testing_support::ScratchDirectory scratch_;
  size_t page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  int fd_ = -1;
  const uint8_t* mapping_ = nullptr;
};

// The byte at `offset` of the mapping, read under the guard: '\0' when the
// read was ended.
char GuardedByte(const MappedFile& file, size_t offset) {
  char seen = 0;
  const bool ran = host::RunGuardingMapping(file.Mapping(), file.Length(), file.Length(),
                                            [&](const uint8_t* bytes, size_t) {
                                              seen = static_cast<char>(bytes[offset]);
                                            });
  return ran ? seen : '\0';
}

TEST(MappingGuard, AReadPastTheFilesNewEndEndsTheReadAndTheProgramGoesOn) {
  MappedFile file;
  ASSERT_NE(file.Mapping(), nullptr);
  EXPECT_EQ(GuardedByte(file, 2 * file.Page()), '2');
  file.CutTo(file.Page() + 1);
  // Again and again: the handler leaves with the signal still deliverable.
  for (int time = 0; time < 3; ++time) {
    SCOPED_TRACE(time);
    EXPECT_EQ(GuardedByte(file, 2 * file.Page()), '\0');
    EXPECT_EQ(GuardedByte(file, file.Page()), '1');  // the page that still has a byte of the file
    EXPECT_EQ(GuardedByte(file, 0), '0');
  }
}

// The same through the real file system, the file cut short by another
// handle while the look runs: the look reports it, and the next look sees
// the file as it is.
TEST(MappingGuard, ALookInPlaceCutShortSaysSoAndTheNextSeesTheNewSize) {
  testing_support::ScratchDirectory scratch;
  const std::string path = (scratch.Path() / "DATA.BIN").string();
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::string bytes(3 * page, 'x');
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
  }
  host::RealFileSystem files;
  auto file = files.Open(path, host::OpenMode::kReadWrite);
  ASSERT_TRUE(file.ok());
  auto other = files.Open(path, host::OpenMode::kReadWrite);
  ASSERT_TRUE(other.ok());
  size_t seen = 0;
  const bool looked = (*file)->LookInPlace(1 << 20, [&](const uint8_t* bytes, size_t size) {
    ASSERT_EQ((*other)->Truncate(10), host::kDosOk);
    for (size_t i = 0; i < size; ++i) seen += bytes[i] == 'x';
  });
  EXPECT_FALSE(looked);
  EXPECT_LT(seen, 3 * page);
  seen = 0;
  EXPECT_TRUE((*file)->LookInPlace(1 << 20, [&](const uint8_t*, size_t size) { seen = size; }));
  EXPECT_EQ(seen, 10u);
}

using MappingGuardDeathTest = testing::Test;

TEST_F(MappingGuardDeathTest, ABusErrorOutsideTheGuardedMappingStillEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  MappedFile guarded;
  MappedFile unguarded;
  ASSERT_NE(guarded.Mapping(), nullptr);
  ASSERT_NE(unguarded.Mapping(), nullptr);
  EXPECT_EQ(GuardedByte(guarded, 0), '0');  // the handler is in place from here on
  unguarded.CutTo(0);
  const volatile uint8_t* const gone = unguarded.Mapping() + 2 * unguarded.Page();
  // Outside any guarded read, and inside one but in another mapping.
  EXPECT_DEATH((void)*gone, "");
  EXPECT_DEATH(host::RunGuardingMapping(guarded.Mapping(), guarded.Length(), guarded.Length(),
                                        [&](const uint8_t*, size_t) { (void)*gone; }),
               "");
}

}  // namespace
