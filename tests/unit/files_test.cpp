/*
 * Checks the host file layer on a real file system: DOS paths turned into the spelling on disk,
 * errno values turned into DOS error numbers, file access, replacement of a whole file and the
 * current directory. Most tests make a scratch directory, fill it with plain streams, call the
 * code with a DOS spelling and compare the result with what is on disk. The file system must tell
 * names apart by case, since Door.Sys and DOOR.SYS are created side by side. The current directory
 * belongs to the whole process, so tests that change it restore it before they end.
 */
#include "host/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace host;

// Owns a fresh directory and deletes it with its contents at the end of the scope, also when a
// failed ASSERT returns early. Tests declare it first so that it is destroyed last, after the
// files and directory changes that depend on it.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the six X's in place, so it needs a writable string, and the path is taken
    // over only after the call.
    std::string pattern = (fs::temp_directory_path() / "tollmark-files-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~TempDir() {
    // The error_code overload reports file system errors without throwing; an exception leaving a
    // destructor would end the whole test program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  // Joins as plain text, so a trailing slash in the name stays and the result compares character
  // for character with the string ResolveDosPath returns.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// An empty file gives an empty string: inserting no characters sets the failbit of the text stream
// but leaves its contents alone.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs in the given directory and returns to the old one.
class InDirectory {
 public:
  // The old directory is read in the initializer list, before the body changes it.
  explicit InDirectory(const std::string& path) : old_(fs::current_path()) { fs::current_path(path); }
  // Declared after the TempDir, this object is destroyed first, so the process has left the
  // directory before it is deleted.
  ~InDirectory() { fs::current_path(old_); }

 private:
  fs::path old_;
};

TEST(ResolveDosPath, MatchesEveryComponentIgnoringCase) {
  TempDir dir;
  fs::create_directories(dir / "bbs/Node1");
  WriteFile(dir / "bbs/Node1/door.sys", "x");
  // The temp dir's own components are lower case; a DOS path spells them as
  // the sysop typed them, with either separator.
  std::string upper = dir.path();
  // toupper takes only unsigned char values and EOF, and a plain char may be negative, hence the
  // inner cast.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(ResolveDosPath(upper + "\\BBS\\NODE1\\DOOR.SYS"), dir / "bbs/Node1/door.sys");
  EXPECT_EQ(ResolveDosPath(upper + "/bbs\\node1/Door.Sys"), dir / "bbs/Node1/door.sys");
  // A trailing separator is kept, as a slash.
  EXPECT_EQ(ResolveDosPath(upper + "\\BBS\\NODE1\\"), dir / "bbs/Node1/");
  EXPECT_EQ(ResolveDosPath(upper + "\\\\BBS//NODE1\\DOOR.SYS"), dir / "bbs/Node1/door.sys");
}

TEST(ResolveDosPath, UnmatchedComponentsKeepTheirSpelling) {
  TempDir dir;
  fs::create_directories(dir / "bbs");
  // Only the part that exists takes the spelling on disk: BBS becomes bbs, while PHONE.DAT has no
  // match and stays as given.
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
  // The .. passes through, the directory's own name is found again in its parent, and SUB is then
  // matched inside it.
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
  EXPECT_EQ(FindDirectoryEntry(dir.path(), "Door.Sys"), "Door.Sys");
  EXPECT_EQ(FindDirectoryEntry(dir.path(), "DOOR.SYS"), "DOOR.SYS");
  // Neither spelling is exact: the choice is the same on every run.
  EXPECT_EQ(FindDirectoryEntry(dir.path(), "door.sys"), "DOOR.SYS");
  EXPECT_EQ(FindDirectoryEntry(dir.path(), "SUB"), "Sub");
  EXPECT_EQ(FindDirectoryEntry(dir.path(), "missing"), std::nullopt);
  EXPECT_EQ(FindDirectoryEntry(dir.path(), ""), std::nullopt);
  // A directory that does not exist gives no match rather than an error.
  EXPECT_EQ(FindDirectoryEntry(dir / "nowhere", "x"), std::nullopt);
  InDirectory here(dir.path());
  // An empty directory name stands for the current directory.
  EXPECT_EQ(FindDirectoryEntry("", "sub"), "Sub");
}

// EIO is listed twice because the writing flag picks its number: 100 for a failed read, 101 for a
// failed write. Several errno values share a number, as EACCES, EPERM, EISDIR and EROFS all give
// 5.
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

TEST(DosFile, OpenErrorsAsDosNumbers) {
  TempDir dir;
  WriteFile(dir / "plain", "x");
  fs::create_directory(dir / "Folder");
  DosFile file;
  // What is missing decides the error. A missing file in an existing directory is file not found;
  // a missing directory, or a plain file used as one, is path not found, even when the open would
  // create the file.
  EXPECT_EQ(file.Open(dir / "missing", OpenMode::kRead), kDosFileNotFound);
  EXPECT_EQ(file.Open(dir / "nodir/file", OpenMode::kRead), kDosPathNotFound);
  EXPECT_EQ(file.Open(dir / "nodir/file", OpenMode::kCreate), kDosPathNotFound);
  EXPECT_EQ(file.Open(dir / "plain/file", OpenMode::kRead), kDosPathNotFound);
  // A directory where a file is expected, in every mode.
  for (OpenMode mode : {OpenMode::kRead, OpenMode::kReadWrite, OpenMode::kCreate, OpenMode::kAppend}) {
    // FOLDER has to match Folder here: without the match, kCreate would make a new file called
    // FOLDER and succeed.
    EXPECT_EQ(file.Open(dir / "FOLDER", mode), kDosAccessDenied);
    EXPECT_FALSE(file.IsOpen());
  }
  EXPECT_EQ(file.Open(dir / "plain", OpenMode::kCreateNew), kDosFileExists);
  EXPECT_EQ(file.Open("", OpenMode::kRead), kDosFileNotFound);
}

TEST(DosFile, NotOpenIsAnInvalidHandle) {
  DosFile file;
  // Starts at a value other than 0, so the check below proves that Read sets the count even when
  // it fails.
  size_t got = 5;
  char byte;
  int64_t size = 7;
  EXPECT_EQ(file.Read(&byte, 1, &got), kDosInvalidHandle);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(file.Write("x", 1), kDosInvalidHandle);
  EXPECT_EQ(file.Seek(0), kDosInvalidHandle);
  EXPECT_EQ(file.Size(&size), kDosInvalidHandle);
  EXPECT_EQ(file.LockExclusive(), kDosInvalidHandle);
  // Closing a file that is not open succeeds, so callers need not ask first.
  EXPECT_EQ(file.Close(), kDosOk);
}

TEST(DosFile, ReadsWritesSeeksAndAppends) {
  TempDir dir;
  DosFile file;
  ASSERT_EQ(file.Open(dir / "DATA.BIN", OpenMode::kCreate), kDosOk);
  ASSERT_EQ(file.Write("hello world", 11), kDosOk);
  ASSERT_EQ(file.Close(), kDosOk);
  EXPECT_TRUE(fs::exists(dir / "DATA.BIN"));  // created with the spelling given

  ASSERT_EQ(file.Open(dir / "data.bin", OpenMode::kReadWrite), kDosOk);
  ASSERT_EQ(file.Seek(6), kDosOk);
  // Overwrites bytes 6 to 10 in place, so the size stays 11.
  ASSERT_EQ(file.Write("WORLD", 5), kDosOk);
  int64_t size = 0;
  ASSERT_EQ(file.Size(&size), kDosOk);
  EXPECT_EQ(size, 11);
  ASSERT_EQ(file.Seek(0), kDosOk);
  char buffer[32];
  size_t got = 0;
  ASSERT_EQ(file.Read(buffer, 5, &got), kDosOk);
  EXPECT_EQ(std::string(buffer, got), "hello");
  std::vector<uint8_t> rest;
  // ReadAll starts at the current position, which is 5 after the read above, and so returns the
  // last six bytes, not the whole file.
  ASSERT_EQ(file.ReadAll(&rest), kDosOk);
  EXPECT_EQ(std::string(rest.begin(), rest.end()), " WORLD");
  ASSERT_EQ(file.Read(buffer, sizeof buffer, &got), kDosOk);
  EXPECT_EQ(got, 0u);  // at the end
  file.Close();

  // Append mode puts the new byte after the existing eleven without a Seek.
  ASSERT_EQ(file.Open(dir / "Data.Bin", OpenMode::kAppend), kDosOk);
  ASSERT_EQ(file.Write("!", 1), kDosOk);
  file.Close();
  EXPECT_EQ(ReadFile(dir / "DATA.BIN"), "hello WORLD!");

  // kCreate on an existing file empties it, even when nothing is written.
  ASSERT_EQ(file.Open(dir / "DATA.BIN", OpenMode::kCreate), kDosOk);
  file.Close();
  EXPECT_EQ(ReadFile(dir / "DATA.BIN"), "");
}

TEST(DosFile, ReadAllTakesLargeFilesWhole) {
  TempDir dir;
  std::string big(200000, 'x');
  // The differing last byte makes a result of the right length with a wrong tail fail.
  big[199999] = 'y';
  WriteFile(dir / "big", big);
  DosFile file;
  ASSERT_EQ(file.Open(dir / "big", OpenMode::kRead), kDosOk);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(file.ReadAll(&bytes), kDosOk);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), big);
}

TEST(DosFile, DescriptorIsNotInheritedAndMovesWithTheFile) {
  TempDir dir;
  DosFile file;
  ASSERT_EQ(file.Open(dir / "f", OpenMode::kCreate), kDosOk);
  EXPECT_TRUE(::fcntl(file.Descriptor(), F_GETFD) & FD_CLOEXEC);
  // The move hands over the descriptor and leaves the source closed, so two objects never close
  // the same one.
  DosFile moved(std::move(file));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_TRUE(moved.IsOpen());
  EXPECT_EQ(moved.Write("z", 1), kDosOk);
}

TEST(DosFile, ExclusiveLockKeepsOutASecondOpener) {
  TempDir dir;
  WriteFile(dir / "f", "x");
  // flock ties a lock to the open file, not to the process, so two opens in one process conflict
  // as two programs would.
  DosFile first, second;
  ASSERT_EQ(first.Open(dir / "f", OpenMode::kReadWrite), kDosOk);
  ASSERT_EQ(second.Open(dir / "f", OpenMode::kReadWrite), kDosOk);
  ASSERT_EQ(first.LockExclusive(), kDosOk);
  // LOCK_NB makes the attempt fail at once; without it the test would wait forever for a lock it
  // holds itself.
  EXPECT_NE(::flock(second.Descriptor(), LOCK_EX | LOCK_NB), 0);
  ASSERT_EQ(first.Unlock(), kDosOk);
  EXPECT_EQ(::flock(second.Descriptor(), LOCK_EX | LOCK_NB), 0);
}

void CountChunks(size_t, void* context) { ++*static_cast<int*>(context); }

TEST(ReplaceFileAtomically, WritesTheChunksAndKeepsTheMode) {
  TempDir dir;
  WriteFile(dir / "info.dat", "old contents\r\n");
  ::chmod((dir / "info.dat").c_str(), 0640);
  int calls = 0;
  ASSERT_EQ(ReplaceFileAtomically(dir.path() + "\\INFO.DAT", {"line 1\r\n", "", "line 3\r\n"}, CountChunks, &calls),
            kDosOk);
  // The empty chunk counts too: the callback runs once per chunk, whatever its length.
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(ReadFile(dir / "info.dat"), "line 1\r\nline 3\r\n");
  EXPECT_EQ(fs::status(dir / "info.dat").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // A single entry means that no temporary is left and that INFO.DAT replaced info.dat instead of
  // appearing beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ReplaceFileAtomically, CreatesAMissingFile) {
  TempDir dir;
  ASSERT_EQ(ReplaceFileAtomically(dir / "NEW.DAT", {"abc"}, nullptr, nullptr), kDosOk);
  EXPECT_EQ(ReadFile(dir / "NEW.DAT"), "abc");
}

TEST(ReplaceFileAtomically, ReplacesTheFileBehindALink) {
  TempDir dir;
  WriteFile(dir / "real.dat", "old");
  fs::create_symlink(dir / "real.dat", dir / "link.dat");
  ASSERT_EQ(ReplaceFileAtomically(dir / "link.dat", {"new"}, nullptr, nullptr), kDosOk);
  // A rename over link.dat itself would turn the link into a plain file and leave real.dat with
  // its old contents.
  EXPECT_TRUE(fs::is_symlink(dir / "link.dat"));
  EXPECT_EQ(ReadFile(dir / "real.dat"), "new");
}

void ThrowAfterFirstChunk(size_t index, void*) {
  if (index == 0) throw std::runtime_error("carrier lost");
}

TEST(ReplaceFileAtomically, FailureLeavesTheOldFileWholeAndNoTemporary) {
  TempDir dir;
  WriteFile(dir / "info.dat", "old contents");
  // The callback's exception must reach the caller, yet the temporary has to be gone by then and
  // the old file untouched.
  EXPECT_THROW(ReplaceFileAtomically(dir / "info.dat", {"new 1", "new 2"}, ThrowAfterFirstChunk, nullptr),
               std::runtime_error);
  EXPECT_EQ(ReadFile(dir / "info.dat"), "old contents");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  // A directory where the file should be: nothing is written anywhere.
  fs::create_directory(dir / "Folder");
  EXPECT_EQ(ReplaceFileAtomically(dir / "FOLDER", {"x"}, nullptr, nullptr), kDosAccessDenied);
  EXPECT_TRUE(fs::is_directory(dir / "Folder"));
  // Its directory is missing, or is a file.
  EXPECT_EQ(ReplaceFileAtomically(dir / "nodir/file", {"x"}, nullptr, nullptr), kDosPathNotFound);
  EXPECT_EQ(ReplaceFileAtomically(dir / "info.dat/file", {"x"}, nullptr, nullptr), kDosPathNotFound);
  EXPECT_EQ(ReadFile(dir / "info.dat"), "old contents");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(CurrentDirectory, ChangesByDosPath) {
  TempDir dir;
  fs::create_directory(dir / "Node1");
  std::string old;
  ASSERT_EQ(CurrentDirectory(&old), kDosOk);
  ASSERT_EQ(ChangeDirectory(dir.path() + "\\NODE1\\"), kDosOk);
  std::string now;
  ASSERT_EQ(CurrentDirectory(&now), kDosOk);
  // canonical resolves any links in the temp path, as the reported current directory has them
  // resolved already.
  EXPECT_EQ(fs::path(now), fs::canonical(dir / "Node1"));
  EXPECT_EQ(ChangeDirectory(dir / "missing"), kDosPathNotFound);
  // Leaves the temp dir before it is deleted and restores the directory for later tests.
  ASSERT_EQ(ChangeDirectory(old), kDosOk);
}

}  // namespace
