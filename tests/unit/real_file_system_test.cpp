/*
 * Checks the file system class against real files on Linux: how a DOS path finds its spelling on
 * disk, which DOS error number a failed call gives, how an open file behaves, and how a file is
 * replaced whole. WriteFile, ReadFile and StatOf set up and inspect files without going through
 * the class, so its own reads and writes are not judged by themselves. Opened and OpenError split
 * the result of an open into its file or its error, and Replace shortens the call to ReplaceFile.
 * Tests that touch the disk work in a scratch directory of their own. The current directory
 * belongs to the whole process, so a test that changes it also sets it back.
 */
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

#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using namespace host;

// Replaces whatever the file held. Binary mode keeps "\r\n" as given, and the stream closes on
// return, so the bytes can be read back by the next statement.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A file that cannot be opened reads as an empty string, the same as an empty file, so tests about
// existence use fs::exists or the directory's entries.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs in the given directory and returns to the old one.
class InDirectory {
 public:
  // old_ is initialised before the body changes the directory, so it holds the former one. Declare
  // the object after the scratch directory: it is then destroyed first, and the process has left
  // that directory before the directory's own object goes.
  explicit InDirectory(const std::string& path) : old_(fs::current_path()) { fs::current_path(path); }
  ~InDirectory() { fs::current_path(old_); }

 private:
  fs::path old_;
};

// Follows links, so it describes the file at their end. The word struct is needed in the return
// type because the function stat hides the type of the same name.
struct stat StatOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("stat " + path);
  return st;
}

// The descriptors this process holds.
std::set<int> OpenDescriptors() {
  // Each entry of /proc/self/fd is named by a descriptor's number, which is why stoi on the name
  // is enough.
  std::set<int> fds;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) fds.insert(std::stoi(entry.path().filename()));
  return fds;
}

// Throws rather than returning an empty pointer, so callers may dereference the result in the same
// expression. The move is needed because the pointer sits inside the Result and cannot be copied.
std::unique_ptr<File> Opened(const std::string& path, OpenMode mode) {
  Result<std::unique_ptr<File>> file = RealFileSystem().Open(path, mode);
  if (!file) throw std::runtime_error("open " + path + ": " + std::to_string(file.error()));
  return std::move(*file);
}

// On success the error reads as kDosOk, which some tests expect. The file is closed again at once,
// but what the open did stays: kCreateNew leaves a new file behind.
DosError OpenError(const std::string& path, OpenMode mode) {
  return RealFileSystem().Open(path, mode).error();
}

TEST(ResolveDosPath, MatchesEveryComponentIgnoringCase) {
  testing_support::ScratchDirectory dir;
  fs::create_directories(dir.File("bbs/Node1"));
  WriteFile(dir.File("bbs/Node1/door.sys"), "x");
  // The temp dir's own components are lower case; a DOS path spells them as
  // the sysop typed them, with either separator.
  std::string upper = dir.Path().string();
  // The cast to unsigned char comes first because toupper is undefined for negative values, which
  // a plain char above 127 can have.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(ResolveDosPath(upper + "\\BBS\\NODE1\\DOOR.SYS"), dir.File("bbs/Node1/door.sys"));
  EXPECT_EQ(ResolveDosPath(upper + "/bbs\\node1/Door.Sys"), dir.File("bbs/Node1/door.sys"));
  // A separator at the end is kept, as a slash; in the next case doubled separators, also mixed
  // ones, count as one.
  EXPECT_EQ(ResolveDosPath(upper + "\\BBS\\NODE1\\"), dir.File("bbs/Node1/"));
  EXPECT_EQ(ResolveDosPath(upper + "\\\\BBS//NODE1\\DOOR.SYS"), dir.File("bbs/Node1/door.sys"));
}

TEST(ResolveDosPath, UnmatchedComponentsKeepTheirSpelling) {
  testing_support::ScratchDirectory dir;
  fs::create_directories(dir.File("bbs"));
  // Only the directory exists, so BBS becomes bbs while PHONE.DAT stays as typed, ready to be
  // created under that name.
  EXPECT_EQ(ResolveDosPath(dir.Path().string() + "\\BBS\\PHONE.DAT"), dir.File("bbs/PHONE.DAT"));
  // Nothing matches from NEW onwards, so the rest changes only in its separators.
  EXPECT_EQ(ResolveDosPath(dir.Path().string() + "\\NEW\\SUB\\FILE"), dir.File("NEW/SUB/FILE"));
}

TEST(ResolveDosPath, RelativePathsAndTheCurrentDirectory) {
  testing_support::ScratchDirectory dir;
  fs::create_directories(dir.File("Sub"));
  WriteFile(dir.File("Sub/rules.dat"), "x");
  WriteFile(dir.File("tmark.cfg"), "x");
  // The relative paths below are matched against the current directory, so the process has to be
  // inside the scratch directory first.
  InDirectory here(dir.Path().string());
  EXPECT_EQ(ResolveDosPath("SUB\\RULES.DAT"), "Sub/rules.dat");
  EXPECT_EQ(ResolveDosPath(".\\TMARK.CFG"), "./tmark.cfg");
  EXPECT_EQ(ResolveDosPath("TMARK.CFG"), "tmark.cfg");
  // Goes out of the scratch directory and back in by its own name: ".." stays as it is, and
  // matching goes on behind it, so SUB still becomes Sub.
  EXPECT_EQ(ResolveDosPath("..\\" + fs::path(dir.Path().string()).filename().string() + "\\SUB"),
            "../" + fs::path(dir.Path().string()).filename().string() + "/Sub");
  EXPECT_EQ(ResolveDosPath("."), ".");
  // An empty path stays empty and does not turn into ".", while a lone backslash is the root.
  EXPECT_EQ(ResolveDosPath(""), "");
  EXPECT_EQ(ResolveDosPath("\\"), "/");
}

// Needs a file system that tells case apart, since two names differ only in that. The entry
// expected for door.sys is also the first of the two in byte order: 'O' (0x4F) comes before 'o'
// (0x6F).
TEST(FindDirectoryEntry, ExactMatchFirstThenAnyCaseOfAnyKind) {
  testing_support::ScratchDirectory dir;
  WriteFile(dir.File("Door.Sys"), "a");
  WriteFile(dir.File("DOOR.SYS"), "b");
  fs::create_directory(dir.File("Sub"));
  EXPECT_EQ(RealFileSystem().FindDirectoryEntry(dir.Path().string(), "Door.Sys"), "Door.Sys");
  EXPECT_EQ(RealFileSystem().FindDirectoryEntry(dir.Path().string(), "DOOR.SYS"), "DOOR.SYS");
  // Neither spelling is exact: the choice is the same on every run.
  EXPECT_EQ(RealFileSystem().FindDirectoryEntry(dir.Path().string(), "door.sys"), "DOOR.SYS");
  EXPECT_EQ(RealFileSystem().FindDirectoryEntry(dir.Path().string(), "SUB"), "Sub");
  EXPECT_EQ(RealFileSystem().FindDirectoryEntry(dir.Path().string(), "missing"), std::nullopt);
  // An empty name matches no entry, and a directory that does not exist gives "no entry" as well,
  // not an error of its own.
  EXPECT_EQ(RealFileSystem().FindDirectoryEntry(dir.Path().string(), ""), std::nullopt);
  EXPECT_EQ(RealFileSystem().FindDirectoryEntry(dir.File("nowhere"), "x"), std::nullopt);
  InDirectory here(dir.Path().string());
  // An empty directory name means the current directory.
  EXPECT_EQ(RealFileSystem().FindDirectoryEntry("", "sub"), "Sub");
}

TEST(DosErrorFromErrno, MapsToDosNumbers) {
  struct Case {
    int errnoValue;
    // Matters where the number depends on the direction: EIO is 100 when reading and 101 when
    // writing.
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
  testing_support::ScratchDirectory dir;
  WriteFile(dir.File("plain"), "x");
  fs::create_directory(dir.File("Folder"));
  EXPECT_EQ(OpenError(dir.File("missing"), OpenMode::kRead), kDosFileNotFound);
  // The system reports ENOENT both for a missing file and for a missing directory on the way, and
  // ENOENT alone maps to 2. Getting 3 here means the open has to tell the two cases apart itself.
  EXPECT_EQ(OpenError(dir.File("nodir/file"), OpenMode::kRead), kDosPathNotFound);
  EXPECT_EQ(OpenError(dir.File("nodir/file"), OpenMode::kCreate), kDosPathNotFound);
  // Here a plain file stands where a directory is needed, which the system reports as ENOTDIR.
  EXPECT_EQ(OpenError(dir.File("plain/file"), OpenMode::kRead), kDosPathNotFound);
  // A directory where a file is expected, in every mode.
  for (OpenMode mode : {OpenMode::kRead, OpenMode::kReadWrite, OpenMode::kCreate, OpenMode::kAppend}) {
    // Linux lets a directory be opened for reading, so in kRead the refusal cannot come from a
    // failed open call alone. The upper-case name also shows that the entry was matched first.
    EXPECT_EQ(OpenError(dir.File("FOLDER"), mode), kDosAccessDenied);
  }
  EXPECT_EQ(OpenError(dir.File("plain"), OpenMode::kCreateNew), kDosFileExists);
  EXPECT_EQ(OpenError("", OpenMode::kRead), kDosFileNotFound);
}

// The exact spelling is the entry a name picks, whatever kind it is: a link
// is followed, and one that leads nowhere is a file not found even beside
// another spelling of the name.
TEST(RealFileSystem, TheExactEntryIsOpenedEvenWhenItIsALink) {
  testing_support::ScratchDirectory dir;
  WriteFile(dir.File("real.dat"), "real");
  fs::create_symlink(dir.File("real.dat"), dir.File("PHONE.DAT"));
  WriteFile(dir.File("door.sys"), "other spelling");
  fs::create_symlink(dir.File("gone"), dir.File("DOOR.SYS"));
  for (OpenMode mode : {OpenMode::kRead, OpenMode::kReadWrite}) {
    // The temporary File lives until the end of this statement, and the bytes are in a vector of
    // their own, so they outlast it.
    Result<std::vector<uint8_t>> bytes = Opened(dir.File("PHONE.DAT"), mode)->ReadAll();
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "real");
    // The error is the same in kReadWrite, so that mode does not create the link's missing target.
    EXPECT_EQ(OpenError(dir.File("DOOR.SYS"), mode), kDosFileNotFound);
  }
}

TEST(RealFileSystem, ReadsWritesSeeksAndAppends) {
  testing_support::ScratchDirectory dir;
  std::unique_ptr<File> file = Opened(dir.File("DATA.BIN"), OpenMode::kCreate);
  ASSERT_EQ(file->Write("hello world", 11), kDosOk);
  ASSERT_EQ(file->Close(), kDosOk);
  EXPECT_TRUE(fs::exists(dir.File("DATA.BIN")));  // created with the spelling given
  // Closed: every operation is an invalid handle, a second close no error.
  char byte;
  // These calls must report the closed state as an error number, since the object itself is still
  // there and usable after Close.
  EXPECT_EQ(file->Read(&byte, 1).error(), kDosInvalidHandle);
  EXPECT_EQ(file->Write("x", 1), kDosInvalidHandle);
  EXPECT_EQ(file->Seek(0), kDosInvalidHandle);
  EXPECT_EQ(file->Size().error(), kDosInvalidHandle);
  EXPECT_EQ(file->LockExclusive(), kDosInvalidHandle);
  EXPECT_EQ(file->Close(), kDosOk);

  file = Opened(dir.File("data.bin"), OpenMode::kReadWrite);
  // Offset 6 is the "w" of "hello world". The five bytes written there replace "world" exactly, so
  // the size stays 11.
  ASSERT_EQ(file->Seek(6), kDosOk);
  ASSERT_EQ(file->Write("WORLD", 5), kDosOk);
  // The fallback of -1 can be no real size, so a failed call shows up as a mismatch.
  EXPECT_EQ(file->Size().value_or(-1), 11);
  ASSERT_EQ(file->Seek(0), kDosOk);
  char buffer[32];
  Result<size_t> got = file->Read(buffer, 5);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(std::string(buffer, *got), "hello");
  // ReadAll starts at the current position, not at the start of the file: after the five bytes of
  // "hello" the six bytes " WORLD" are left.
  Result<std::vector<uint8_t>> rest = file->ReadAll();
  ASSERT_TRUE(rest.ok());
  EXPECT_EQ(std::string(rest->begin(), rest->end()), " WORLD");
  // The end of the file is a successful read of 0 bytes; an error would show as 99.
  EXPECT_EQ(file->Read(buffer, sizeof buffer).value_or(99), 0u);  // at the end
  file.reset();

  // A third spelling still finds DATA.BIN, and the write lands behind the 11 bytes already there.
  file = Opened(dir.File("Data.Bin"), OpenMode::kAppend);
  ASSERT_EQ(file->Write("!", 1), kDosOk);
  file.reset();
  EXPECT_EQ(ReadFile(dir.File("DATA.BIN")), "hello WORLD!");

  // kCreate on an existing file empties it, even when nothing is written afterwards.
  file = Opened(dir.File("DATA.BIN"), OpenMode::kCreate);
  file.reset();
  EXPECT_EQ(ReadFile(dir.File("DATA.BIN")), "");
}

TEST(RealFileSystem, ReadAllTakesLargeFilesWhole) {
  testing_support::ScratchDirectory dir;
  std::string big(200000, 'x');
  // The last byte differs from the others, so a tail that is lost or out of place is noticed and
  // not just a wrong length.
  big[199999] = 'y';
  WriteFile(dir.File("big"), big);
  Result<std::vector<uint8_t>> bytes = Opened(dir.File("big"), OpenMode::kRead)->ReadAll();
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), big);
}

TEST(RealFileSystem, ReadAtMostStopsAtItsLimit) {
  testing_support::ScratchDirectory dir;
  WriteFile(dir.File("big"), std::string(200000, 'x'));
  // 0 must give an empty success, 65536 and 65537 check that the limit holds to the byte, and
  // 300000 is more than the file has, so 200000 bytes come back.
  for (const size_t limit : {size_t{0}, size_t{1}, size_t{65536}, size_t{65537}, size_t{300000}}) {
    Result<std::vector<uint8_t>> bytes = Opened(dir.File("big"), OpenMode::kRead)->ReadAtMost(limit);
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(bytes->size(), std::min<size_t>(limit, 200000));
  }
}

// A FIFO with nobody at its other end: opening it returns at once (for
// reading and for writing) and the file says it is no regular file.
TEST(RealFileSystem, AFifoNeverHoldsTheOpenAndIsNoRegularFile) {
  testing_support::ScratchDirectory dir;
  ASSERT_EQ(::mkfifo(dir.File("DOOR.SYS").c_str(), 0666), 0);
  // Opening a FIFO for writing only, without waiting, fails while nobody reads it. The test asks
  // for some error and does not fix its number.
  EXPECT_NE(OpenError(dir.File("DOOR.SYS"), OpenMode::kAppend), kDosOk);  // no reader there
  // Opening for reading without waiting succeeds with no writer; a waiting open would hang the
  // test here.
  std::unique_ptr<File> fifo = Opened(dir.File("DOOR.SYS"), OpenMode::kRead);
  Result<FileFacts> facts = fifo->Facts();
  ASSERT_TRUE(facts.ok());
  EXPECT_FALSE(facts->regular);
  WriteFile(dir.File("plain"), "x");
  EXPECT_TRUE(Opened(dir.File("plain"), OpenMode::kRead)->Facts()->regular);
}

TEST(RealFileSystem, FactsTellTheSameFileByItsIdentity) {
  testing_support::ScratchDirectory dir;
  WriteFile(dir.File("a"), "x");
  // A hard link is a second name for one inode, so a and b must have equal identities. File c has
  // the same contents but its own inode, so comparing contents would not pass.
  fs::create_hard_link(dir.File("a"), dir.File("b"));
  WriteFile(dir.File("c"), "x");
  const FileIdentity a = Opened(dir.File("a"), OpenMode::kRead)->Facts()->identity;
  EXPECT_EQ(Opened(dir.File("b"), OpenMode::kRead)->Facts()->identity, a);
  EXPECT_NE(Opened(dir.File("c"), OpenMode::kRead)->Facts()->identity, a);
}

TEST(RealFileSystem, DescriptorIsNotInheritedAndGoesWithTheFile) {
  testing_support::ScratchDirectory dir;
  const std::set<int> before = OpenDescriptors();
  std::unique_ptr<File> file = Opened(dir.File("f"), OpenMode::kCreate);
  std::set<int> added;
  for (int fd : OpenDescriptors())
    if (!before.count(fd)) added.insert(fd);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_TRUE(::fcntl(*added.begin(), F_GETFD) & FD_CLOEXEC);
  file.reset();
  // No Close was called, so the descriptor went when the object was destroyed.
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST(RealFileSystem, ExclusiveLockKeepsOutASecondOpener) {
  testing_support::ScratchDirectory dir;
  WriteFile(dir.File("f"), "x");
  std::unique_ptr<File> first = Opened(dir.File("f"), OpenMode::kReadWrite);
  // A flock lock belongs to the open file description, so a second open conflicts with the first
  // even inside one process. A duplicated descriptor would share the lock and prove nothing.
  const int second = ::open((dir.File("f")).c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(second, 0);
  ASSERT_EQ(first->LockExclusive(), kDosOk);
  // LOCK_NB makes the call fail at once; without it the test would wait for a lock that it holds
  // itself.
  EXPECT_NE(::flock(second, LOCK_EX | LOCK_NB), 0);
  ASSERT_EQ(first->Unlock(), kDosOk);
  // The first file is still open, so it was Unlock that released the lock and not a close.
  EXPECT_EQ(::flock(second, LOCK_EX | LOCK_NB), 0);
  ::close(second);
}

// --- replacing a file whole ---

DosError Replace(const std::string& path, const std::vector<std::string>& chunks,
                 const std::function<void(size_t)>& afterEachChunk = nullptr) {
  // With the default, an empty function, no steps are reported. An exception thrown by the
  // callback comes out of this call, which the tests of an ending in mid-write rely on.
  return RealFileSystem().ReplaceFile(path, chunks, afterEachChunk);
}

TEST(ReplaceFile, WritesTheChunksAndKeepsTheMode) {
  testing_support::ScratchDirectory dir;
  WriteFile(dir.File("info.dat"), "old contents\r\n");
  ::chmod((dir.File("info.dat")).c_str(), 0640);
  std::vector<size_t> steps;
  ASSERT_EQ(Replace(dir.Path().string() + "\\INFO.DAT", {"line 1\r\n", "", "line 3\r\n"},
                    [&](size_t index) { steps.push_back(index); }),
            kDosOk);
  // The empty second chunk adds nothing to the text but still counts as a step, so the callback
  // gets 0, 1 and 2 for two lines of output.
  EXPECT_EQ(steps, (std::vector<size_t>{0, 1, 2}));
  EXPECT_EQ(ReadFile(dir.File("info.dat")), "line 1\r\nline 3\r\n");
  // The mask 07777 drops the file type and leaves the permission bits for the comparison.
  EXPECT_EQ(StatOf(dir.File("info.dat")).st_mode & 07777, 0640u);
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"info.dat"});
}

// Links this process made are followed, relative ones from the link's own
// directory, along a chain; a chain longer than the system follows is not,
// and a dangling link's target is made where its directory is.
TEST(ReplaceFile, FollowsTheProgramsOwnLinksToTheirEnd) {
  testing_support::ScratchDirectory dir;
  fs::create_directories(dir.File("node1"));
  fs::create_directories(dir.File("shared"));
  WriteFile(dir.File("shared/SFDOORS.DAT"), "old");
  fs::create_symlink("../shared/SFDOORS.DAT", dir.File("node1/hop"));
  fs::create_symlink("hop", dir.File("node1/SFDOORS.DAT"));
  // Two links lead to the file: node1/SFDOORS.DAT to hop, then hop to ../shared/SFDOORS.DAT. Both
  // targets are relative to node1, not to the current directory.
  ASSERT_EQ(Replace(dir.File("node1/SFDOORS.DAT"), {"new"}), kDosOk);
  EXPECT_EQ(ReadFile(dir.File("shared/SFDOORS.DAT")), "new");
  EXPECT_TRUE(fs::is_symlink(dir.File("node1/SFDOORS.DAT")));
  EXPECT_EQ(RealFileSystem().HandBackRefusal(dir.File("node1/SFDOORS.DAT"), HandBackRules{}),
            FileRefusal::kNone);

  fs::create_symlink("../shared/PHONE.DAT", dir.File("node1/PHONE.DAT"));
  // An exclusive create in the system refuses a name that is a link, even a dangling one. The link
  // therefore has to be followed first and its target created.
  EXPECT_EQ(OpenError(dir.File("node1/PHONE.DAT"), OpenMode::kCreateNew), kDosOk);
  EXPECT_TRUE(fs::is_regular_file(dir.File("shared/PHONE.DAT")));
  fs::create_symlink("../missing/TMARK.LOG", dir.File("node1/TMARK.LOG"));
  EXPECT_EQ(OpenError(dir.File("node1/TMARK.LOG"), OpenMode::kReadWrite), kDosPathNotFound);

  WriteFile(dir.File("end"), "far");
  fs::create_symlink("end", dir.File("link0"));
  // link0 leads to the file and each further link to the one before, so linkN takes N + 1 links:
  // 40 for link39, 41 for link40.
  for (int i = 1; i <= 40; ++i)
    fs::create_symlink("link" + std::to_string(i - 1), dir.File("link" + std::to_string(i)));
  EXPECT_EQ(OpenError(dir.File("link39"), OpenMode::kRead), kDosOk);  // 40 links
  EXPECT_NE(OpenError(dir.File("link40"), OpenMode::kRead), kDosOk);
}

TEST(ReplaceFile, CreatesAMissingFile) {
  testing_support::ScratchDirectory dir;
  ASSERT_EQ(Replace(dir.File("NEW.DAT"), {"abc"}), kDosOk);
  EXPECT_EQ(ReadFile(dir.File("NEW.DAT")), "abc");
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"NEW.DAT"});
}

TEST(ReplaceFile, ReplacesTheFileBehindALink) {
  testing_support::ScratchDirectory dir;
  WriteFile(dir.File("real.dat"), "old");
  fs::create_symlink(dir.File("real.dat"), dir.File("link.dat"));
  ASSERT_EQ(Replace(dir.File("link.dat"), {"new"}), kDosOk);
  // Renaming a new file over the link's own name would put a regular file in its place, so the
  // replacement has to happen at the link's target.
  EXPECT_TRUE(fs::is_symlink(dir.File("link.dat")));
  EXPECT_EQ(ReadFile(dir.File("real.dat")), "new");
}

TEST(ReplaceFile, FailureLeavesTheOldFileWholeAndNoTemporary) {
  testing_support::ScratchDirectory dir;
  WriteFile(dir.File("info.dat"), "old contents");
  const auto endAfterFirst = [](size_t index) {
    if (index == 0) throw std::runtime_error("carrier lost");
  };
  // The callback throws after chunk 0, when "new 1" has been handled and "new 2" has not. The old
  // text must be whole and the list of entries must show no leftover file.
  EXPECT_THROW((void)Replace(dir.File("info.dat"), {"new 1", "new 2"}, endAfterFirst), std::runtime_error);
  EXPECT_EQ(ReadFile(dir.File("info.dat")), "old contents");
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"info.dat"});

  // A directory where the file should be: nothing is written anywhere.
  fs::create_directory(dir.File("Folder"));
  EXPECT_EQ(Replace(dir.File("FOLDER"), {"x"}), kDosAccessDenied);
  EXPECT_TRUE(fs::is_directory(dir.File("Folder")));
  // Its directory is missing, or is a file.
  EXPECT_EQ(Replace(dir.File("nodir/file"), {"x"}), kDosPathNotFound);
  EXPECT_EQ(Replace(dir.File("info.dat/file"), {"x"}), kDosPathNotFound);
  EXPECT_EQ(ReadFile(dir.File("info.dat")), "old contents");
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"Folder", "info.dat"}));
}

TEST(ReplaceFile, KeepsOwnerGroupAndMode) {
  // The tests run as root, which may give the new file any owner.
  testing_support::ScratchDirectory dir;
  WriteFile(dir.File("SFDOORS.DAT"), "old");
  // An owner and group unlike those of the running process, so a new file that merely took the
  // defaults would fail the checks.
  ASSERT_EQ(::chown((dir.File("SFDOORS.DAT")).c_str(), 1234, 100), 0);
  ASSERT_EQ(::chmod((dir.File("SFDOORS.DAT")).c_str(), 0664), 0);
  ASSERT_EQ(Replace(dir.File("SFDOORS.DAT"), {"new"}), kDosOk);
  const struct stat after = StatOf(dir.File("SFDOORS.DAT"));
  EXPECT_EQ(after.st_uid, 1234u);
  EXPECT_EQ(after.st_gid, 100u);
  // Under the common umask of 022 a new file would lose the group's write bit and end as 0644, so
  // the mode has to be set after creation.
  EXPECT_EQ(after.st_mode & 07777, 0664u);
  EXPECT_EQ(ReadFile(dir.File("SFDOORS.DAT")), "new");
}

TEST(ReplaceFile, AHardLinkedFileIsRewrittenInPlace) {
  testing_support::ScratchDirectory dir;
  WriteFile(dir.File("SFDOORS.DAT"), "the old, longer contents");
  fs::create_hard_link(dir.File("SFDOORS.DAT"), dir.File("node1.dat"));
  // A rename would give this name a new inode and leave node1.dat with the old text. An unchanged
  // inode and a link count of 2 prove the rewrite in place.
  const ino_t inode = StatOf(dir.File("SFDOORS.DAT")).st_ino;
  std::vector<size_t> steps;
  ASSERT_EQ(Replace(dir.File("SFDOORS.DAT"), {"new ", "text"}, [&](size_t i) { steps.push_back(i); }),
            kDosOk);
  EXPECT_EQ(steps, (std::vector<size_t>{0, 1}));
  EXPECT_EQ(ReadFile(dir.File("node1.dat")), "new text");  // the BBS's name sees it too
  EXPECT_EQ(StatOf(dir.File("SFDOORS.DAT")).st_ino, inode);
  EXPECT_EQ(StatOf(dir.File("SFDOORS.DAT")).st_nlink, 2u);
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"SFDOORS.DAT", "node1.dat"}));
  // Longer than before: the file grows to the new text.
  ASSERT_EQ(Replace(dir.File("SFDOORS.DAT"), {std::string(5000, 'z')}), kDosOk);
  EXPECT_EQ(ReadFile(dir.File("node1.dat")), std::string(5000, 'z'));
}

// Rewritten in place to a shorter text, the file is the new text exactly:
// the Ctrl-Z that stood after it until the cut is gone with the cut.
TEST(ReplaceFile, AShorterTextInPlaceIsExactlyTheNewText) {
  testing_support::ScratchDirectory dir;
  WriteFile(dir.File("SFDOORS.DAT"), "the old, longer contents\r\n");
  fs::create_hard_link(dir.File("SFDOORS.DAT"), dir.File("node1.dat"));
  // Five bytes go over 26, so without the cut the rest of the old text would still follow the new
  // line.
  ASSERT_EQ(Replace(dir.File("SFDOORS.DAT"), {"new\r\n"}), kDosOk);
  EXPECT_EQ(ReadFile(dir.File("node1.dat")), "new\r\n");
}

TEST(ReplaceFile, TheFileReadIsReplacedAndAnotherIsRefused) {
  testing_support::ScratchDirectory dir;
  WriteFile(dir.File("DOOR.SYS"), "read");
  HandBackRules rules;
  // The identity is taken from the open file, so the rule names the file that was read and not
  // whatever bears its name later.
  rules.sameAs = Opened(dir.File("DOOR.SYS"), OpenMode::kRead)->Facts()->identity;
  EXPECT_EQ(RealFileSystem().HandBackRefusal(dir.File("DOOR.SYS"), rules), FileRefusal::kNone);
  // Renamed and not deleted: the file keeps its inode, so the new DOOR.SYS cannot be given the
  // same number and pass for the file read.
  fs::rename(dir.File("DOOR.SYS"), dir.File("kept"));
  WriteFile(dir.File("DOOR.SYS"), "another");
  EXPECT_EQ(RealFileSystem().HandBackRefusal(dir.File("DOOR.SYS"), rules), FileRefusal::kNotTheFileRead);
  EXPECT_EQ(RealFileSystem().ReplaceHandBackFile(dir.File("DOOR.SYS"), {"new"}, nullptr, rules),
            kDosAccessDenied);
  EXPECT_EQ(ReadFile(dir.File("DOOR.SYS")), "another");
  fs::remove(dir.File("DOOR.SYS"));
  EXPECT_EQ(RealFileSystem().ReplaceHandBackFile(dir.File("DOOR.SYS"), {"new"}, nullptr, rules),
            kDosAccessDenied);  // gone: nothing is made in its place
  EXPECT_FALSE(fs::exists(dir.File("DOOR.SYS")));
  fs::rename(dir.File("kept"), dir.File("DOOR.SYS"));
  // The file read is back under its name, so the same rules now allow the replacement.
  EXPECT_EQ(RealFileSystem().ReplaceHandBackFile(dir.File("DOOR.SYS"), {"new"}, nullptr, rules), kDosOk);
  EXPECT_EQ(ReadFile(dir.File("DOOR.SYS")), "new");
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0666), 0);
  // Rules with nothing set still refuse a FIFO, by its kind alone.
  EXPECT_EQ(RealFileSystem().HandBackRefusal(dir.File("fifo"), HandBackRules{}), FileRefusal::kNotRegularFile);
}

TEST(ReplaceFile, EndingDuringTheStepsOfAnInPlaceRewriteLeavesTheOldFile) {
  testing_support::ScratchDirectory dir;
  WriteFile(dir.File("SFDOORS.DAT"), "old contents");
  fs::create_hard_link(dir.File("SFDOORS.DAT"), dir.File("other"));
  const auto endAtSecond = [](size_t index) {
    if (index == 1) throw std::runtime_error("carrier lost");
  };
  EXPECT_THROW((void)Replace(dir.File("SFDOORS.DAT"), {"a", "b", "c"}, endAtSecond), std::runtime_error);
  // No separate new file could be thrown away here, as both names share one inode. The old text
  // must therefore still be in that inode after a throw at the second of three steps.
  EXPECT_EQ(ReadFile(dir.File("other")), "old contents");
}

TEST(ReplaceFile, ExtendedAttributesStay) {
  testing_support::ScratchDirectory dir;
  WriteFile(dir.File("SFDOORS.DAT"), "old");
  // Six bytes are stored, without a closing zero. The zeroed buffer below supplies it for the
  // string comparison.
  ASSERT_EQ(::setxattr((dir.File("SFDOORS.DAT")).c_str(), "user.bbs", "node 1", 6, 0), 0)
      << "the temporary directory's file system takes no user attributes";
  ASSERT_EQ(Replace(dir.File("SFDOORS.DAT"), {"new"}), kDosOk);
  char value[16] = {};
  EXPECT_EQ(::getxattr((dir.File("SFDOORS.DAT")).c_str(), "user.bbs", value, sizeof value), 6);
  EXPECT_STREQ(value, "node 1");
  EXPECT_EQ(ReadFile(dir.File("SFDOORS.DAT")), "new");
}

TEST(ReplaceFile, ANameLeftByAKilledProcessIsRemoved) {
  testing_support::ScratchDirectory dir;
  WriteFile(dir.File("SFDOORS.DAT"), "old");
  // A child that has ended stands for a door killed between naming its new
  // file and renaming it; a running process's name is left alone.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  // Until it is waited for, an ended child still holds its process number. Only after this call
  // does the number in the stale name belong to no process.
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  // The name is a dot, the target's name, the process number, a further number and ".tmp".
  // Clean-up depends on the target's name and on whether that process runs, so a change to the
  // pattern must be made here too.
  const std::string stale = ".SFDOORS.DAT." + std::to_string(child) + ".0.tmp";
  const std::string live = ".SFDOORS.DAT." + std::to_string(::getppid()) + ".3.tmp";
  WriteFile(dir.File(stale), "caller data");
  WriteFile(dir.File(live), "another door's");
  // Belongs to another target, so replacing SFDOORS.DAT must not touch it.
  WriteFile(dir.File(".OTHER.DAT.1.0.tmp"), "not ours");
  ASSERT_EQ(Replace(dir.File("SFDOORS.DAT"), {"new"}), kDosOk);
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"SFDOORS.DAT", live, ".OTHER.DAT.1.0.tmp"}));
}

TEST(RealFileSystem, CurrentDirectoryChangesByDosPath) {
  testing_support::ScratchDirectory dir;
  fs::create_directory(dir.File("Node1"));
  RealFileSystem files;
  // Kept for the last step, which leads the process back out of the scratch directory.
  Result<std::string> old = files.CurrentDirectory();
  ASSERT_TRUE(old.ok());
  ASSERT_EQ(files.ChangeDirectory(dir.Path().string() + "\\NODE1\\"), kDosOk);
  Result<std::string> now = files.CurrentDirectory();
  ASSERT_TRUE(now.ok());
  // The system reports the directory with links resolved, so the expected path is made canonical
  // too; it also has the spelling Node1, not the NODE1 that was typed.
  EXPECT_EQ(fs::path(*now), fs::canonical(dir.File("Node1")));
  // A missing directory is "path not found" (3) here, not "file not found" (2).
  EXPECT_EQ(files.ChangeDirectory(dir.File("missing")), kDosPathNotFound);
  ASSERT_EQ(files.ChangeDirectory(*old), kDosOk);
}

}  // namespace
