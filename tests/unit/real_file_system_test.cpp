#include "host/real_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace host;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tollmark-files-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) names.insert(entry.path().filename());
    return names;
  }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs in the given directory and returns to the old one.
class InDirectory {
 public:
  explicit InDirectory(const std::string& path) : old_(fs::current_path()) { fs::current_path(path); }
  ~InDirectory() { fs::current_path(old_); }

 private:
  fs::path old_;
};

struct stat StatOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("stat " + path);
  return st;
}

// The descriptors this process holds.
std::set<int> OpenDescriptors() {
  std::set<int> fds;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) fds.insert(std::stoi(entry.path().filename()));
  return fds;
}

std::unique_ptr<File> Opened(const std::string& path, OpenMode mode) {
  Result<std::unique_ptr<File>> file = RealFileSystem().Open(path, mode);
  if (!file) throw std::runtime_error("open " + path + ": " + std::to_string(file.error()));
  return std::move(*file);
}

DosError OpenError(const std::string& path, OpenMode mode) {
  return RealFileSystem().Open(path, mode).error();
}

TEST(ResolveDosPath, MatchesEveryComponentIgnoringCase) {
  TempDir dir;
  fs::create_directories(dir / "bbs/Node1");
  WriteFile(dir / "bbs/Node1/door.sys", "x");
  // The temp dir's own components are lower case; a DOS path spells them as
  // the sysop typed them, with either separator.
  std::string upper = dir.path();
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(ResolveDosPath(upper + "\\BBS\\NODE1\\DOOR.SYS"), dir / "bbs/Node1/door.sys");
  EXPECT_EQ(ResolveDosPath(upper + "/bbs\\node1/Door.Sys"), dir / "bbs/Node1/door.sys");
  EXPECT_EQ(ResolveDosPath(upper + "\\BBS\\NODE1\\"), dir / "bbs/Node1/");
  EXPECT_EQ(ResolveDosPath(upper + "\\\\BBS//NODE1\\DOOR.SYS"), dir / "bbs/Node1/door.sys");
}

TEST(ResolveDosPath, UnmatchedComponentsKeepTheirSpelling) {
  TempDir dir;
  fs::create_directories(dir / "bbs");
  EXPECT_EQ(ResolveDosPath(dir.path() + "\\BBS\\PHONE.DAT"), dir / "bbs/PHONE.DAT");
  EXPECT_EQ(ResolveDosPath(dir.path() + "\\NEW\\SUB\\FILE"), dir / "NEW/SUB/FILE");
}

TEST(ResolveDosPath, RelativePathsAndTheCurrentDirectory) {
  TempDir dir;
  fs::create_directories(dir / "Sub");
  WriteFile(dir / "Sub/rules.dat", "x");
  WriteFile(dir / "tmark.cfg", "x");
  InDirectory here(dir.path());
  EXPECT_EQ(ResolveDosPath("SUB\\RULES.DAT"), "Sub/rules.dat");
  EXPECT_EQ(ResolveDosPath(".\\TMARK.CFG"), "./tmark.cfg");
  EXPECT_EQ(ResolveDosPath("TMARK.CFG"), "tmark.cfg");
  EXPECT_EQ(ResolveDosPath("..\\" + fs::path(dir.path()).filename().string() + "\\SUB"),
            "../" + fs::path(dir.path()).filename().string() + "/Sub");
  EXPECT_EQ(ResolveDosPath("."), ".");
  EXPECT_EQ(ResolveDosPath(""), "");
  EXPECT_EQ(ResolveDosPath("\\"), "/");
}

TEST(FindDirectoryEntry, ExactMatchFirstThenAnyCaseOfAnyKind) {
  TempDir dir;
  WriteFile(dir / "Door.Sys", "a");
  WriteFile(dir / "DOOR.SYS", "b");
  fs::create_directory(dir / "Sub");
  EXPECT_EQ(RealFileSystem().FindDirectoryEntry(dir.path(), "Door.Sys"), "Door.Sys");
  EXPECT_EQ(RealFileSystem().FindDirectoryEntry(dir.path(), "DOOR.SYS"), "DOOR.SYS");
  // Neither spelling is exact: the choice is the same on every run.
  EXPECT_EQ(RealFileSystem().FindDirectoryEntry(dir.path(), "door.sys"), "DOOR.SYS");
  EXPECT_EQ(RealFileSystem().FindDirectoryEntry(dir.path(), "SUB"), "Sub");
  EXPECT_EQ(RealFileSystem().FindDirectoryEntry(dir.path(), "missing"), std::nullopt);
  EXPECT_EQ(RealFileSystem().FindDirectoryEntry(dir.path(), ""), std::nullopt);
  EXPECT_EQ(RealFileSystem().FindDirectoryEntry(dir / "nowhere", "x"), std::nullopt);
  InDirectory here(dir.path());
  EXPECT_EQ(RealFileSystem().FindDirectoryEntry("", "sub"), "Sub");
}

TEST(DosErrorFromErrno, MapsToDosNumbers) {
  struct Case {
    int errnoValue;
    bool writing;
    int dos;
  } cases[] = {
      {ENOENT, false, 2}, {ENOTDIR, false, 3}, {EMFILE, false, 4}, {ENFILE, true, 4},
      {EACCES, false, 5}, {EPERM, true, 5},    {EISDIR, true, 5},  {EROFS, true, 5},
      {EBADF, false, 6},  {EIO, false, 100},   {EIO, true, 101},   {ENOSPC, true, 101},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosErrorFromErrno(c.errnoValue, c.writing), c.dos) << "errno " << c.errnoValue;
  }
}

TEST(RealFileSystem, OpenErrorsAsDosNumbers) {
  TempDir dir;
  WriteFile(dir / "plain", "x");
  fs::create_directory(dir / "Folder");
  EXPECT_EQ(OpenError(dir / "missing", OpenMode::kRead), kDosFileNotFound);
  EXPECT_EQ(OpenError(dir / "nodir/file", OpenMode::kRead), kDosPathNotFound);
  EXPECT_EQ(OpenError(dir / "nodir/file", OpenMode::kCreate), kDosPathNotFound);
  EXPECT_EQ(OpenError(dir / "plain/file", OpenMode::kRead), kDosPathNotFound);
  // A directory where a file is expected, in every mode.
  for (OpenMode mode : {OpenMode::kRead, OpenMode::kReadWrite, OpenMode::kCreate, OpenMode::kAppend}) {
    EXPECT_EQ(OpenError(dir / "FOLDER", mode), kDosAccessDenied);
  }
  EXPECT_EQ(OpenError(dir / "plain", OpenMode::kCreateNew), kDosFileExists);
  EXPECT_EQ(OpenError("", OpenMode::kRead), kDosFileNotFound);
}

TEST(RealFileSystem, ReadsWritesSeeksAndAppends) {
  TempDir dir;
  std::unique_ptr<File> file = Opened(dir / "DATA.BIN", OpenMode::kCreate);
  ASSERT_EQ(file->Write("hello world", 11), kDosOk);
  ASSERT_EQ(file->Close(), kDosOk);
  EXPECT_TRUE(fs::exists(dir / "DATA.BIN"));  // created with the spelling given
  // Closed: every operation is an invalid handle, a second close no error.
  char byte;
  EXPECT_EQ(file->Read(&byte, 1).error(), kDosInvalidHandle);
  EXPECT_EQ(file->Write("x", 1), kDosInvalidHandle);
  EXPECT_EQ(file->Seek(0), kDosInvalidHandle);
  EXPECT_EQ(file->Size().error(), kDosInvalidHandle);
  EXPECT_EQ(file->LockExclusive(), kDosInvalidHandle);
  EXPECT_EQ(file->Close(), kDosOk);

  file = Opened(dir / "data.bin", OpenMode::kReadWrite);
  ASSERT_EQ(file->Seek(6), kDosOk);
  ASSERT_EQ(file->Write("WORLD", 5), kDosOk);
  EXPECT_EQ(file->Size().value_or(-1), 11);
  ASSERT_EQ(file->Seek(0), kDosOk);
  char buffer[32];
  Result<size_t> got = file->Read(buffer, 5);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(std::string(buffer, *got), "hello");
  Result<std::vector<uint8_t>> rest = file->ReadAll();
  ASSERT_TRUE(rest.ok());
  EXPECT_EQ(std::string(rest->begin(), rest->end()), " WORLD");
  EXPECT_EQ(file->Read(buffer, sizeof buffer).value_or(99), 0u);  // at the end
  file.reset();

  file = Opened(dir / "Data.Bin", OpenMode::kAppend);
  ASSERT_EQ(file->Write("!", 1), kDosOk);
  file.reset();
  EXPECT_EQ(ReadFile(dir / "DATA.BIN"), "hello WORLD!");

  file = Opened(dir / "DATA.BIN", OpenMode::kCreate);
  file.reset();
  EXPECT_EQ(ReadFile(dir / "DATA.BIN"), "");
}

TEST(RealFileSystem, ReadAllTakesLargeFilesWhole) {
  TempDir dir;
  std::string big(200000, 'x');
  big[199999] = 'y';
  WriteFile(dir / "big", big);
  Result<std::vector<uint8_t>> bytes = Opened(dir / "big", OpenMode::kRead)->ReadAll();
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), big);
}

TEST(RealFileSystem, DescriptorIsNotInheritedAndGoesWithTheFile) {
  TempDir dir;
  const std::set<int> before = OpenDescriptors();
  std::unique_ptr<File> file = Opened(dir / "f", OpenMode::kCreate);
  std::set<int> added;
  for (int fd : OpenDescriptors())
    if (!before.count(fd)) added.insert(fd);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_TRUE(::fcntl(*added.begin(), F_GETFD) & FD_CLOEXEC);
  file.reset();
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST(RealFileSystem, ExclusiveLockKeepsOutASecondOpener) {
  TempDir dir;
  WriteFile(dir / "f", "x");
  std::unique_ptr<File> first = Opened(dir / "f", OpenMode::kReadWrite);
  const int second = ::open((dir / "f").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(second, 0);
  ASSERT_EQ(first->LockExclusive(), kDosOk);
  EXPECT_NE(::flock(second, LOCK_EX | LOCK_NB), 0);
  ASSERT_EQ(first->Unlock(), kDosOk);
  EXPECT_EQ(::flock(second, LOCK_EX | LOCK_NB), 0);
  ::close(second);
}

// --- replacing a file whole ---

DosError Replace(const std::string& path, const std::vector<std::string>& chunks,
                 const std::function<void(size_t)>& afterEachChunk = nullptr) {
  return RealFileSystem().ReplaceFile(path, chunks, afterEachChunk);
}

TEST(ReplaceFile, WritesTheChunksAndKeepsTheMode) {
  TempDir dir;
  WriteFile(dir / "info.dat", "old contents\r\n");
  ::chmod((dir / "info.dat").c_str(), 0640);
  std::vector<size_t> steps;
  ASSERT_EQ(Replace(dir.path() + "\\INFO.DAT", {"line 1\r\n", "", "line 3\r\n"},
                    [&](size_t index) { steps.push_back(index); }),
            kDosOk);
  EXPECT_EQ(steps, (std::vector<size_t>{0, 1, 2}));
  EXPECT_EQ(ReadFile(dir / "info.dat"), "line 1\r\nline 3\r\n");
  EXPECT_EQ(StatOf(dir / "info.dat").st_mode & 07777, 0640u);
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"info.dat"});
}

TEST(ReplaceFile, CreatesAMissingFile) {
  TempDir dir;
  ASSERT_EQ(Replace(dir / "NEW.DAT", {"abc"}), kDosOk);
  EXPECT_EQ(ReadFile(dir / "NEW.DAT"), "abc");
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"NEW.DAT"});
}

TEST(ReplaceFile, ReplacesTheFileBehindALink) {
  TempDir dir;
  WriteFile(dir / "real.dat", "old");
  fs::create_symlink(dir / "real.dat", dir / "link.dat");
  ASSERT_EQ(Replace(dir / "link.dat", {"new"}), kDosOk);
  EXPECT_TRUE(fs::is_symlink(dir / "link.dat"));
  EXPECT_EQ(ReadFile(dir / "real.dat"), "new");
}

TEST(ReplaceFile, FailureLeavesTheOldFileWholeAndNoTemporary) {
  TempDir dir;
  WriteFile(dir / "info.dat", "old contents");
  const auto endAfterFirst = [](size_t index) {
    if (index == 0) throw std::runtime_error("carrier lost");
  };
  EXPECT_THROW((void)Replace(dir / "info.dat", {"new 1", "new 2"}, endAfterFirst), std::runtime_error);
  EXPECT_EQ(ReadFile(dir / "info.dat"), "old contents");
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"info.dat"});

  // A directory where the file should be: nothing is written anywhere.
  fs::create_directory(dir / "Folder");
  EXPECT_EQ(Replace(dir / "FOLDER", {"x"}), kDosAccessDenied);
  EXPECT_TRUE(fs::is_directory(dir / "Folder"));
  // Its directory is missing, or is a file.
  EXPECT_EQ(Replace(dir / "nodir/file", {"x"}), kDosPathNotFound);
  EXPECT_EQ(Replace(dir / "info.dat/file", {"x"}), kDosPathNotFound);
  EXPECT_EQ(ReadFile(dir / "info.dat"), "old contents");
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"Folder", "info.dat"}));
}

TEST(ReplaceFile, KeepsOwnerGroupAndMode) {
  // The tests run as root, which may give the new file any owner.
  TempDir dir;
  WriteFile(dir / "SFDOORS.DAT", "old");
  ASSERT_EQ(::chown((dir / "SFDOORS.DAT").c_str(), 1234, 100), 0);
  ASSERT_EQ(::chmod((dir / "SFDOORS.DAT").c_str(), 0664), 0);
  ASSERT_EQ(Replace(dir / "SFDOORS.DAT", {"new"}), kDosOk);
  const struct stat after = StatOf(dir / "SFDOORS.DAT");
  EXPECT_EQ(after.st_uid, 1234u);
  EXPECT_EQ(after.st_gid, 100u);
  EXPECT_EQ(after.st_mode & 07777, 0664u);
  EXPECT_EQ(ReadFile(dir / "SFDOORS.DAT"), "new");
}

TEST(ReplaceFile, AHardLinkedFileIsRewrittenInPlace) {
  TempDir dir;
  WriteFile(dir / "SFDOORS.DAT", "the old, longer contents");
  fs::create_hard_link(dir / "SFDOORS.DAT", dir / "node1.dat");
  const ino_t inode = StatOf(dir / "SFDOORS.DAT").st_ino;
  std::vector<size_t> steps;
  ASSERT_EQ(Replace(dir / "SFDOORS.DAT", {"new ", "text"}, [&](size_t i) { steps.push_back(i); }),
            kDosOk);
  EXPECT_EQ(steps, (std::vector<size_t>{0, 1}));
  EXPECT_EQ(ReadFile(dir / "node1.dat"), "new text");  // the BBS's name sees it too
  EXPECT_EQ(StatOf(dir / "SFDOORS.DAT").st_ino, inode);
  EXPECT_EQ(StatOf(dir / "SFDOORS.DAT").st_nlink, 2u);
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"SFDOORS.DAT", "node1.dat"}));
  // Longer than before: the file grows to the new text.
  ASSERT_EQ(Replace(dir / "SFDOORS.DAT", {std::string(5000, 'z')}), kDosOk);
  EXPECT_EQ(ReadFile(dir / "node1.dat"), std::string(5000, 'z'));
}

TEST(ReplaceFile, EndingDuringTheStepsOfAnInPlaceRewriteLeavesTheOldFile) {
  TempDir dir;
  WriteFile(dir / "SFDOORS.DAT", "old contents");
  fs::create_hard_link(dir / "SFDOORS.DAT", dir / "other");
  const auto endAtSecond = [](size_t index) {
    if (index == 1) throw std::runtime_error("carrier lost");
  };
  EXPECT_THROW((void)Replace(dir / "SFDOORS.DAT", {"a", "b", "c"}, endAtSecond), std::runtime_error);
  EXPECT_EQ(ReadFile(dir / "other"), "old contents");
}

TEST(ReplaceFile, ExtendedAttributesStay) {
  TempDir dir;
  WriteFile(dir / "SFDOORS.DAT", "old");
  ASSERT_EQ(::setxattr((dir / "SFDOORS.DAT").c_str(), "user.bbs", "node 1", 6, 0), 0)
      << "the temporary directory's file system takes no user attributes";
  ASSERT_EQ(Replace(dir / "SFDOORS.DAT", {"new"}), kDosOk);
  char value[16] = {};
  EXPECT_EQ(::getxattr((dir / "SFDOORS.DAT").c_str(), "user.bbs", value, sizeof value), 6);
  EXPECT_STREQ(value, "node 1");
  EXPECT_EQ(ReadFile(dir / "SFDOORS.DAT"), "new");
}

TEST(ReplaceFile, ANameLeftByAKilledProcessIsRemoved) {
  TempDir dir;
  WriteFile(dir / "SFDOORS.DAT", "old");
  // A child that has ended stands for a door killed between naming its new
  // file and renaming it; a running process's name is left alone.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string stale = ".SFDOORS.DAT." + std::to_string(child) + ".0.tmp";
  const std::string live = ".SFDOORS.DAT." + std::to_string(::getppid()) + ".3.tmp";
  WriteFile(dir / stale, "caller data");
  WriteFile(dir / live, "another door's");
  WriteFile(dir / ".OTHER.DAT.1.0.tmp", "not ours");
  ASSERT_EQ(Replace(dir / "SFDOORS.DAT", {"new"}), kDosOk);
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"SFDOORS.DAT", live, ".OTHER.DAT.1.0.tmp"}));
}

TEST(RealFileSystem, CurrentDirectoryChangesByDosPath) {
  TempDir dir;
  fs::create_directory(dir / "Node1");
  RealFileSystem files;
  Result<std::string> old = files.CurrentDirectory();
  ASSERT_TRUE(old.ok());
  ASSERT_EQ(files.ChangeDirectory(dir.path() + "\\NODE1\\"), kDosOk);
  Result<std::string> now = files.CurrentDirectory();
  ASSERT_TRUE(now.ok());
  EXPECT_EQ(fs::path(*now), fs::canonical(dir / "Node1"));
  EXPECT_EQ(files.ChangeDirectory(dir / "missing"), kDosPathNotFound);
  ASSERT_EQ(files.ChangeDirectory(*old), kDosOk);
}

}  // namespace
