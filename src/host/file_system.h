#pragma once
// Files as the programs see them: DOS-style names and paths, errors as
// MS-DOS error numbers. The real file system and the unit tests' in-memory
// one both stand behind this interface; the programs reach it through
// Host::Files().
//
// Paths: "\" is a directory separator like "/", and every component of a
// path is matched case-insensitively in its directory (an exact match first),
// so "/HOME/BBS\DOOR.SYS" opens /home/bbs/door.sys. A component that matches
// nothing keeps its spelling, so files the programs create get theirs.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/dos_error.h"

namespace host {

enum class OpenMode {
  kRead,       // existing file, reading
  kReadWrite,  // existing file, reading and writing
  kCreate,     // create or truncate, writing
  kCreateNew,  // a new file, reading and writing; kDosFileExists if one is there
  kAppend,     // existing or created, writing at the end
};

// The same file is the same device and inode, whatever name it is reached by.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// What an open file is.
struct FileFacts {
  FileIdentity identity;
  bool regular = true;  // false: a directory, device, FIFO or socket
};

// Why a file that a BBS hands the door, or reads back after it, is not
// taken as the one meant. Symbolic links are followed only where the link
// was made by root, by this program's user or by the owner of the
// directory that holds it (everywhere, for every file the programs open);
// the other rules hold for the files handed over and read back.
enum class FileRefusal {
  kNone,
  kLinkOfAnotherUser,  // a symbolic link made by someone else
  kNotRegularFile,     // a directory, device, FIFO or socket
  kOwnedByAnotherUser, // owned by someone else than root, this program's user
                       // or the owner of the directory that holds it
  kNotTheFileRead,     // another file stands under its name than the one read
};

// How a hand-back file must stand for ReplaceFile to replace it.
struct HandBackRules {
  bool ownerChecked = false;  // the owner rule of kOwnedByAnotherUser
  std::optional<FileIdentity> sameAs;  // the file read, when it was
};

// An open file. Destroying it closes it; Close() reports what closing found.
class File {
 public:
  virtual ~File() = default;

  // Up to `size` bytes from the current position; fewer only at the end.
  virtual Result<size_t> Read(void* buffer, size_t size) = 0;
  // All `size` bytes at the current position (or at the end when appending).
  virtual DosError Write(const void* buffer, size_t size) = 0;
  virtual DosError Seek(int64_t offset) = 0;
  // Up to `size` bytes from `offset`; fewer only at the end. The position
  // that a plain Read continues from is not defined afterwards.
  virtual Result<size_t> ReadAt(int64_t offset, void* buffer, size_t size);
  virtual Result<int64_t> Size() = 0;
  // Cuts the file to `size` bytes: takes back what a failed write added.
  virtual DosError Truncate(int64_t size) = 0;
  // Advisory whole-file lock shared by the door nodes and the editor;
  // waits while another holder has it.
  virtual DosError LockExclusive() = 0;
  // The same lock without waiting: false while another holder has it.
  virtual Result<bool> TryLockExclusive() = 0;
  virtual DosError Unlock() = 0;
  virtual DosError Sync() = 0;
  virtual DosError Close() = 0;
  // Which file this is, from the open descriptor.
  virtual Result<FileFacts> Facts() = 0;

  // The rest of the file from the current position.
  Result<std::vector<uint8_t>> ReadAll();
  // The same, at most `limit` bytes of it: what lies beyond is not read.
  Result<std::vector<uint8_t>> ReadAtMost(size_t limit);
  // A regular file (not when its facts cannot be read).
  bool IsRegular();
};

// One pass of a wait for a lock that another program holds: a short wait
// (kLockRetryMilliseconds, in both programs) that watches what the program
// must watch meanwhile. False gives the wait up.
using LockWait = std::function<bool()>;
inline constexpr uint32_t kLockRetryMilliseconds = 100;

// The file's exclusive lock, tried again after each pass of `wait` while
// another program holds it: kDosLockViolation when the wait gives up.
// Without a wait, waits in the system until the lock is free.
DosError LockWaiting(File& file, const LockWait& wait);

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual Result<std::unique_ptr<File>> Open(const std::string& dosPath, OpenMode mode) = 0;

  // The name of an entry of `directory` (a DOS-style path, "" for the
  // current directory) that matches `name` case-insensitively, exact match
  // first; any kind of entry counts. Empty when none does.
  virtual std::optional<std::string> FindDirectoryEntry(const std::string& directory,
                                                        const std::string& name) = 0;

  // Every open refuses a symbolic link at the end of the path that was made
  // by another user than root, this program's user or the owner of the
  // directory holding it (access denied), and never waits for a FIFO's
  // other end: a read that would wait fails instead.

  // Gives the file at `dosPath` the concatenation of `chunks` as its whole
  // content, keeping its owner, group, mode and links. The file is the old
  // one or the new one whole, never a mixture and never empty; no temporary
  // file is left behind. `afterEachChunk(i)`, when given, runs after chunk i
  // has been taken, before the next; it may end the program, which leaves
  // the old file. A missing file is created.
  virtual DosError ReplaceFile(const std::string& dosPath, const std::vector<std::string>& chunks,
                               const std::function<void(size_t index)>& afterEachChunk) = 0;
  // The same for a file that another program reads back: refused (access
  // denied, nothing written) when HandBackRefusal finds fault with it,
  // checked again on the open file itself.
  virtual DosError ReplaceHandBackFile(const std::string& dosPath,
                                       const std::vector<std::string>& chunks,
                                       const std::function<void(size_t index)>& afterEachChunk,
                                       const HandBackRules& rules) = 0;
  // What keeps the file at `dosPath` from being handed over or read back
  // under `rules`; kNone for a missing file, which a replacement creates.
  virtual FileRefusal HandBackRefusal(const std::string& dosPath, const HandBackRules& rules) = 0;

  // Removes what an earlier run killed at the wrong moment left in
  // `directory` (DOS-style, "" for the current one): the temporary files of
  // replacements of the files named, where the process that made them is
  // gone and the file is a regular one of this program's user.
  virtual void RemoveLeftoverTemporaries(const std::string& directory,
                                         const std::vector<std::string>& names) = 0;

  virtual Result<std::string> CurrentDirectory() = 0;
  virtual DosError ChangeDirectory(const std::string& dosPath) = 0;

  // New files can be made in `directory` ("" for the current one).
  virtual bool MayCreateIn(const std::string& directory) = 0;
  // `program` is a file that can be run: the path of one (it holds a "/"),
  // or a name found in the directories of PATH.
  virtual bool IsProgram(const std::string& program) = 0;
};

// The path that `dosPath` names in `files`, each component matched as
// FindDirectoryEntry matches it (ResolveDosPath).
std::string LinuxPath(FileSystem& files, const std::string& dosPath);

}  // namespace host
