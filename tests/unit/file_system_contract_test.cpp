// The in-memory file system answers as the real one does: the same cases
// run against both, so a unit test on the fake shows what the programs do
// on a disk. Then the fake's own faults and its record of accesses.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "host/real_file_system.h"
#include "support/fake_file_system.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using host::DosError;
using host::File;
using host::FileSystem;
using host::OpenMode;
using testing_support::FakeFileSystem;
using testing_support::FileAccess;

// A directory to work in, on one of the two file systems.
class Board {
 public:
  // The fixture owns either board through a pointer to Board, so deleting it must reach the
  // derived destructor and the members it cleans up.
  virtual ~Board() = default;
  virtual FileSystem& Files() = 0;
  virtual std::string Root() const = 0;  // holds nothing at the start
  // Put, MakeDirectory and Get lay out and inspect files; what a test checks goes through Files().
  virtual void Put(const std::string& name, const std::string& bytes) = 0;
  virtual void MakeDirectory(const std::string& name) = 0;
  virtual std::string Get(const std::string& name) = 0;
  // Joins with a slash and changes nothing else, so separators and odd case in name reach the file
  // system as the test wrote them.
  std::string Path(const std::string& name) const { return Root() + "/" + name; }
};

// Lays out and reads back files with the standard library rather than files_, so an error in
// RealFileSystem cannot hide itself by occurring on both sides of a check.
class RealBoard : public Board {
 public:
  FileSystem& Files() override { return files_; }
  std::string Root() const override { return scratch_.Path().string(); }
  void Put(const std::string& name, const std::string& bytes) override {
    // The temporary stream closes at the end of the statement, so the bytes are written before the
    // next call. Binary mode keeps CR LF as given.
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  void MakeDirectory(const std::string& name) override { fs::create_directories(Path(name)); }
  // A file that cannot be opened reads as "", the same as an empty one. The name needs its stored
  // spelling where the disk tells case apart.
  std::string Get(const std::string& name) override {
    std::ifstream in(Path(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  // Declared before files_, so it is destroyed after it.
  testing_support::ScratchDirectory scratch_;
  host::RealFileSystem files_;
};

class FakeBoard : public Board {
 public:
  // files_ is already built when the body runs, and Root() called here is FakeBoard's own. The
  // root has to be added because the fake starts from what it is told, with no disk behind it.
  FakeBoard() { files_.AddDirectory(Root()); }
  FileSystem& Files() override { return files_; }
  std::string Root() const override { return "/srv/bbs"; }
  void Put(const std::string& name, const std::string& bytes) override { files_.AddFile(Path(name), bytes); }
  void MakeDirectory(const std::string& name) override { files_.AddDirectory(Path(name)); }
  std::string Get(const std::string& name) override { return files_.Contents(Path(name)); }

 private:
  FakeFileSystem files_;
};

// The parameter chooses the board: true for the fake, false for the real one. GoogleTest builds a
// new fixture for each test and parameter, so no files carry over between cases.
class FileSystemContract : public ::testing::TestWithParam<bool> {
 protected:
  // Both branches are converted to unique_ptr<Board> because pointers to the two derived boards
  // have no common type for the conditional.
  FileSystemContract()
      : board_(GetParam() ? std::unique_ptr<Board>(std::make_unique<FakeBoard>())
                          : std::unique_ptr<Board>(std::make_unique<RealBoard>())) {}
  Board& board() { return *board_; }
  FileSystem& files() { return board_->Files(); }
  // For a call whose outcome is just the error. A successful open gives kDosOk, and the file it
  // returned is closed again when the temporary result goes.
  DosError OpenError(const std::string& name, OpenMode mode) {
    return files().Open(board().Path(name), mode).error();
  }
  // Throws where a test would use ASSERT, which works only in functions returning void. GoogleTest
  // reports the exception as a failure of the running test.
  std::unique_ptr<File> Opened(const std::string& name, OpenMode mode) {
    auto file = files().Open(board().Path(name), mode);
    if (!file) throw std::runtime_error("open " + name + ": " + std::to_string(file.error()));
    return std::move(*file);
  }

 private:
  std::unique_ptr<Board> board_;
};

// The generator ends each test name in Real or Fake instead of an index, so a failure tells which
// side departs from the contract.
INSTANTIATE_TEST_SUITE_P(RealAndFake, FileSystemContract, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Fake" : "Real"; });

TEST_P(FileSystemContract, OpenErrors) {
  // The cases share these two entries. That works because the one case that succeeds opens "plain"
  // without creating or emptying anything, so the order of the table does not matter.
  board().Put("plain", "x");
  board().MakeDirectory("Folder");
  struct Case {
    const char* name;
    OpenMode mode;
    DosError error;
  } cases[] = {
      {"missing", OpenMode::kRead, host::kDosFileNotFound},
      {"missing", OpenMode::kReadWrite, host::kDosFileNotFound},
      {"nodir/file", OpenMode::kRead, host::kDosPathNotFound},
      {"nodir/file", OpenMode::kCreate, host::kDosPathNotFound},
      {"plain/file", OpenMode::kRead, host::kDosPathNotFound},
      // A separator after the name: it must be a directory, and a directory
      // is not opened.
      {"plain/", OpenMode::kRead, host::kDosPathNotFound},
      {"PLAIN/", OpenMode::kReadWrite, host::kDosPathNotFound},
      {"missing/", OpenMode::kRead, host::kDosPathNotFound},
      {"plain/", OpenMode::kCreate, host::kDosAccessDenied},
      {"missing/", OpenMode::kAppend, host::kDosAccessDenied},
      {"missing/", OpenMode::kCreateNew, host::kDosAccessDenied},
      {"Folder/", OpenMode::kRead, host::kDosAccessDenied},
      {"FOLDER/", OpenMode::kReadWrite, host::kDosAccessDenied},
      {"FOLDER", OpenMode::kRead, host::kDosAccessDenied},
      {"Folder", OpenMode::kRead, host::kDosAccessDenied},
      {"folder", OpenMode::kReadWrite, host::kDosAccessDenied},
      {"Folder", OpenMode::kReadWrite, host::kDosAccessDenied},
      {"Folder/file", OpenMode::kReadWrite, host::kDosFileNotFound},
      {"FOLDER\\file", OpenMode::kRead, host::kDosFileNotFound},
      {"Folder", OpenMode::kCreate, host::kDosAccessDenied},
      {"Folder", OpenMode::kAppend, host::kDosAccessDenied},
      {"PLAIN", OpenMode::kCreateNew, host::kDosFileExists},
      {"Plain", OpenMode::kReadWrite, host::kDosOk},
  };
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT, so one wrong case does not hide the rest.
    EXPECT_EQ(OpenError(c.name, c.mode), c.error) << c.name << " mode " << static_cast<int>(c.mode);
  }
  // Checked apart from the table because OpenError would put the root in front and ask for the
  // directory instead of an empty name.
  EXPECT_EQ(files().Open("", OpenMode::kRead).error(), host::kDosFileNotFound);
}

TEST_P(FileSystemContract, ReadsWritesSeeksTruncatesAndAppends) {
  std::unique_ptr<File> file = Opened("DATA.BIN", OpenMode::kCreate);
  ASSERT_EQ(file->Write("hello world", 11), host::kDosOk);
  ASSERT_EQ(file->Close(), host::kDosOk);
  // Read back under the spelling used to create it: a new file keeps its name as given.
  EXPECT_EQ(board().Get("DATA.BIN"), "hello world");

  file = Opened("data.bin", OpenMode::kReadWrite);
  // Overwriting five bytes at offset 6 turns "hello world" into "hello WORLD" and leaves the size
  // at 11.
  ASSERT_EQ(file->Seek(6), host::kDosOk);
  ASSERT_EQ(file->Write("WORLD", 5), host::kDosOk);
  // The fallback for an error is a value that cannot match, so a failed call fails the check too.
  // The other value_or calls do the same.
  EXPECT_EQ(file->Size().value_or(-1), 11);
  ASSERT_EQ(file->Seek(3), host::kDosOk);
  char buffer[4];
  EXPECT_EQ(file->Read(buffer, sizeof buffer).value_or(0), 4u);
  EXPECT_EQ(std::string(buffer, 4), "lo W");
  // ReadAll goes on from the current position, not from the start: four bytes read at offset 3
  // leave it at 7, so "ORLD" remains.
  auto rest = file->ReadAll();
  ASSERT_TRUE(rest.ok());
  EXPECT_EQ(std::string(rest->begin(), rest->end()), "ORLD");
  ASSERT_EQ(file->Truncate(5), host::kDosOk);
  ASSERT_EQ(file->LockExclusive(), host::kDosOk);
  ASSERT_EQ(file->Unlock(), host::kDosOk);
  // Closes this handle before the next open. Assigning directly would open the new file while the
  // old handle was still there.
  file.reset();

  file = Opened("Data.Bin", OpenMode::kAppend);
  ASSERT_EQ(file->Write("!", 1), host::kDosOk);
  file.reset();
  // Truncating to 5 left "hello", and the append put "!" at the new end.
  EXPECT_EQ(board().Get("DATA.BIN"), "hello!");
  // A file opened for reading takes no writes.
  EXPECT_NE(Opened("DATA.BIN", OpenMode::kRead)->Write("x", 1), host::kDosOk);
}

TEST_P(FileSystemContract, ReadAtReadsFromTheOffsetGiven) {
  board().Put("DATA.BIN", "0123456789");
  std::unique_ptr<File> file = Opened("data.bin", OpenMode::kReadWrite);
  // As large as the largest size in the table; a case that asks for more needs a larger buffer.
  char buffer[8];
  const struct {
    int64_t offset;
    size_t size;
    const char* bytes;  // fewer only at the end
  } cases[] = {{3, 4, "3456"}, {0, 2, "01"}, {7, 8, "789"}, {10, 8, ""}, {12, 8, ""}, {9, 0, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.offset);
    // Reaching the end is a short count, not an error: 8 bytes asked at offset 7 of 10 give 3, and
    // offsets 10 and 12 give 0.
    host::Result<size_t> got = file->ReadAt(c.offset, buffer, c.size);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(std::string(buffer, *got), c.bytes);
  }
  // A negative offset is an error, unlike one past the end.
  EXPECT_EQ(file->ReadAt(-1, buffer, 1).error(), host::kDosReadError);
  // Where a plain read goes on is not said, but a seek puts it anywhere.
  ASSERT_EQ(file->Seek(5), host::kDosOk);
  EXPECT_EQ(file->Read(buffer, 2).value_or(0), 2u);
  EXPECT_EQ(std::string(buffer, 2), "56");
  ASSERT_EQ(file->Close(), host::kDosOk);
  // The object outlives Close, but its handle is no longer valid.
  EXPECT_EQ(file->ReadAt(0, buffer, 1).error(), host::kDosInvalidHandle);
}

// Opening reads the file that the name picks: the exact spelling, else of
// the spellings ignoring case the byte-wise smallest; in every mode that
// opens an existing file, with either separator.
TEST_P(FileSystemContract, OpenReadsTheFileTheNamePicks) {
  // Both spellings of DOOR.SYS exist at once, which needs a disk that tells case apart. "door.sys"
  // matches neither exactly and gets "b", since 'O' sorts before 'o' and so DOOR.SYS before
  // Door.Sys.
  board().MakeDirectory("Sub");
  board().Put("Sub/Door.Sys", "a");
  board().Put("Sub/DOOR.SYS", "b");
  board().Put("Sub/phone.dat", "p");
  const struct {
    const char* name;
    const char* contents;
  } cases[] = {
      {"Sub/Door.Sys", "a"}, {"Sub\\Door.Sys", "a"}, {"Sub/DOOR.SYS", "b"}, {"SUB\\door.sys", "b"},
      {"sub/DOOR.SYS", "b"}, {"Sub/PHONE.DAT", "p"}, {"Sub/phone.dat", "p"}, {"SUB/Phone.Dat", "p"},
  };
  for (const auto& c : cases) {
    for (OpenMode mode : {OpenMode::kRead, OpenMode::kReadWrite}) {
      SCOPED_TRACE(testing::Message() << c.name << " mode " << static_cast<int>(mode));
      auto file = files().Open(board().Root() + "/" + c.name, mode);
      ASSERT_TRUE(file.ok()) << file.error();
      auto bytes = (*file)->ReadAll();
      ASSERT_TRUE(bytes.ok());
      EXPECT_EQ(std::string(bytes->begin(), bytes->end()), c.contents);
    }
  }
  // One letter short of phone.dat: a name has to match over its whole length.
  EXPECT_EQ(OpenError("Sub/PHONE.DA", OpenMode::kReadWrite), host::kDosFileNotFound);
}

TEST_P(FileSystemContract, NamesMatchIgnoringCaseExactMatchFirst) {
  board().Put("Door.Sys", "a");
  board().Put("DOOR.SYS", "b");
  board().MakeDirectory("Sub");
  board().Put("Sub/rules.dat", "r");
  // The answer is the spelling stored in the directory, not the one asked for.
  EXPECT_EQ(files().FindDirectoryEntry(board().Root(), "Door.Sys"), "Door.Sys");
  EXPECT_EQ(files().FindDirectoryEntry(board().Root(), "door.sys"), "DOOR.SYS");
  EXPECT_EQ(files().FindDirectoryEntry(board().Root(), "SUB"), "Sub");
  EXPECT_EQ(files().FindDirectoryEntry(board().Root(), "missing"), std::nullopt);
  std::string root = board().Root();
  // Puts the whole root in capitals, so every directory on the way must be matched ignoring case,
  // not just the last name. The cast is needed because toupper is undefined for negative char
  // values.
  for (char& c : root) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto file = files().Open(root + "\\SUB\\RULES.DAT", OpenMode::kRead);
  ASSERT_TRUE(file.ok());
  EXPECT_EQ((*file)->ReadAll().value().size(), 1u);

  // Relative names are found in the current directory.
  auto old = files().CurrentDirectory();
  ASSERT_TRUE(old.ok());
  // A directory may be named with a separator at its end here, in either case and with
  // backslashes.
  ASSERT_EQ(files().ChangeDirectory(root + "\\sub\\"), host::kDosOk);
  // An empty directory name stands for the current directory.
  EXPECT_EQ(files().FindDirectoryEntry("", "RULES.DAT"), "rules.dat");
  EXPECT_TRUE(files().Open("Rules.Dat", OpenMode::kRead).ok());
  EXPECT_EQ(files().ChangeDirectory(board().Path("missing")), host::kDosPathNotFound);
  // Ends where the test began, so relative names used later are not looked up in Sub.
  ASSERT_EQ(files().ChangeDirectory(*old), host::kDosOk);
}

// The lock without waiting: taken, kept out of a second handle of the
// file until let go, and taken again by the same handle.
TEST_P(FileSystemContract, TryLockTellsWhetherAnotherHandleHoldsTheLock) {
  board().Put("DATA.BIN", "x");
  std::unique_ptr<File> first = Opened("DATA.BIN", OpenMode::kReadWrite);
  // Opened for reading on purpose: taking the lock does not need write access.
  std::unique_ptr<File> second = Opened("DATA.BIN", OpenMode::kRead);
  // The fallback is the opposite of what is expected throughout, so an error cannot pass for an
  // answer.
  EXPECT_EQ(first->TryLockExclusive().value_or(false), true);
  EXPECT_EQ(first->TryLockExclusive().value_or(false), true);
  EXPECT_EQ(second->TryLockExclusive().value_or(true), false);
  // One Unlock is enough after two successful tries by the same handle: the lock does not count
  // how often it was taken.
  ASSERT_EQ(first->Unlock(), host::kDosOk);
  EXPECT_EQ(second->TryLockExclusive().value_or(false), true);
  EXPECT_EQ(first->TryLockExclusive().value_or(true), false);
  ASSERT_EQ(second->Close(), host::kDosOk);  // closing lets it go
  EXPECT_EQ(first->TryLockExclusive().value_or(false), true);
  ASSERT_EQ(first->Close(), host::kDosOk);
  // A closed handle gives an error, not the false that means another handle holds the lock.
  EXPECT_EQ(first->TryLockExclusive().error(), host::kDosInvalidHandle);
}

TEST_P(FileSystemContract, ReplaceFileGivesTheNewContentOrLeavesTheOld) {
  board().Put("info.dat", "old contents");
  std::vector<size_t> steps;
  // The content comes in pieces that are joined in order, and the callback gets each index, the
  // empty piece included. INFO.DAT picks the existing info.dat, which the read below confirms.
  ASSERT_EQ(files().ReplaceFile(board().Path("INFO.DAT"), {"a\r\n", "", "b\r\n"},
                                [&](size_t index) { steps.push_back(index); }),
            host::kDosOk);
  EXPECT_EQ(steps, (std::vector<size_t>{0, 1, 2}));
  EXPECT_EQ(board().Get("info.dat"), "a\r\nb\r\n");

  // An exception from the callback passes through to the caller, and the content from the first
  // replacement must still be there.
  EXPECT_THROW((void)files().ReplaceFile(board().Path("info.dat"), {"x", "y"},
                                         [](size_t) { throw std::runtime_error("hang-up"); }),
               std::runtime_error);
  EXPECT_EQ(board().Get("info.dat"), "a\r\nb\r\n");

  board().MakeDirectory("Folder");
  // The callback may be null. A directory is not replaced, even when its name matches only by
  // ignoring case.
  EXPECT_EQ(files().ReplaceFile(board().Path("folder"), {"x"}, nullptr), host::kDosAccessDenied);
  EXPECT_EQ(files().ReplaceFile(board().Path("nodir/file"), {"x"}, nullptr), host::kDosPathNotFound);
  // Replacing a file that does not exist creates it.
  ASSERT_EQ(files().ReplaceFile(board().Path("NEW.DAT"), {"abc"}, nullptr), host::kDosOk);
  EXPECT_EQ(board().Get("NEW.DAT"), "abc");
}

// --- the fake's own faults and records ---

TEST(FakeFileSystem, FaultsOnDemand) {
  // The fake's current directory starts as /board: the relative names below are checked under that
  // path.
  FakeFileSystem files;
  files.AddFile("/board/SFDOORS.DAT", "old");
  files.AddFile("/bbs/DOOR.SYS", "drop");
  files.AddFile("/board/TMARK.LOG", "");

  // Read-only still allows reading, but refuses both opening for writing and replacement.
  files.MakeReadOnly("/bbs/DOOR.SYS");
  EXPECT_TRUE(files.Open("/bbs/door.sys", OpenMode::kRead).ok());
  EXPECT_EQ(files.Open("/bbs/door.sys", OpenMode::kReadWrite).error(), host::kDosAccessDenied);
  EXPECT_EQ(files.ReplaceFile("/bbs/door.sys", {"x"}, nullptr), host::kDosAccessDenied);

  // Denying a directory also shuts off the files in it, so the read that worked a moment ago now
  // fails.
  files.DenyAccess("/bbs");
  EXPECT_EQ(files.Open("/bbs/door.sys", OpenMode::kRead).error(), host::kDosAccessDenied);

  files.RefuseWrites("/board/TMARK.LOG");
  // The open succeeds and the fault shows at the write, which lets a test reach a program's
  // handling of a failed write.
  auto log = files.Open("TMARK.LOG", OpenMode::kAppend);
  ASSERT_TRUE(log.ok());
  EXPECT_EQ((*log)->Write("line", 4), host::kDosWriteError);
  EXPECT_EQ(files.Contents("/board/TMARK.LOG"), "");

  // Six bytes fit: the write stores them and fails; a replacement that
  // needs more leaves the old file.
  files.FillDiskAfter(6);
  auto data = files.Open("DATA", OpenMode::kCreate);
  ASSERT_TRUE(data.ok());
  EXPECT_EQ((*data)->Write("0123456789", 10), host::kDosWriteError);
  EXPECT_EQ(files.Contents("/board/DATA"), "012345");
  // The six bytes are used up by DATA, so the three of "new" no longer fit.
  EXPECT_EQ(files.ReplaceFile("SFDOORS.DAT", {"new"}, nullptr), host::kDosWriteError);
  EXPECT_EQ(files.Contents("/board/SFDOORS.DAT"), "old");
}

TEST(FakeFileSystem, RecordsEveryAccess) {
  FakeFileSystem files;
  files.AddFile("/board/PHONE.DAT", "");
  (void)files.Open("phone.dat", OpenMode::kRead);
  (void)files.Open("PHONE.DAT", OpenMode::kReadWrite);
  (void)files.Open("Intro.Dat", OpenMode::kRead);
  (void)files.FindDirectoryEntry("", "SFDOORS.DAT");
  (void)files.ReplaceFile("SFDOORS.DAT", {"x"}, nullptr);
  // Both spellings count under the stored path.
  EXPECT_EQ(files.Opens("/board/PHONE.DAT"), 2);
  // A failed open is counted as well, under the name asked for since no stored spelling exists.
  EXPECT_EQ(files.Opens("/board/Intro.Dat"), 1);
  EXPECT_EQ(files.Replacements("/board/SFDOORS.DAT"), 1);
  // Stops the test here on a wrong count, since the lines below index into the record, which is in
  // call order.
  ASSERT_EQ(files.accesses.size(), 5u);
  EXPECT_EQ(files.accesses[2].result, host::kDosFileNotFound);
  EXPECT_EQ(files.accesses[3].kind, FileAccess::Kind::kFind);
  // A search that finds nothing is recorded too, with its full path: SFDOORS.DAT did not exist
  // until the replacement after it.
  EXPECT_EQ(files.accesses[3].path, "/board/SFDOORS.DAT");
}

}  // namespace
