#pragma once
// An in-memory file system for the unit tests: DOS-style paths matched as
// the real one matches them, faults on demand (a path that may not be
// opened, a file that may only be read, writes that fail, a disk that fills
// at a chosen byte), and a record of every access, so that a test can say
// how often a file was opened.
//
// Paths are absolute inside the fake ("/board/PHONE.DAT"); the current
// directory starts as "/board", which exists.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/file_system.h"

namespace testing_support {

struct FileAccess {
  enum class Kind { kOpen, kFind, kReplace, kChangeDirectory, kRemoveLeftovers };
  Kind kind;
  std::string path;  // as resolved: the file or directory it reached
  host::OpenMode mode = host::OpenMode::kRead;  // of an open
  host::DosError result = host::kDosOk;
};

class FakeFileSystem : public host::FileSystem {
 public:
  FakeFileSystem();
  ~FakeFileSystem() override;

  // --- the disk ---
  // Creates or replaces a file; missing directories above it are made.
  void AddFile(const std::string& path, const std::string& bytes);
  void AddDirectory(const std::string& path);
  void Remove(const std::string& path);
  bool Exists(const std::string& path) const;
  // The bytes of a file; empty when there is none.
  std::string Contents(const std::string& path) const;
  // A file that is not a regular one (a FIFO, a device): it opens, reads
  // nothing, and says it is not regular.
  void AddSpecialFile(const std::string& path);
  // The entry stands as `refusal` says by the rules for files handed over
  // and read back (a link of another user is also refused by every open);
  // the fake has no links or owners of its own.
  void SetRefusal(const std::string& path, host::FileRefusal refusal);
  // The names in a directory, sorted.
  std::vector<std::string> Entries(const std::string& directory) const;

  // --- faults ---
  // Every open and replacement of the path (or of anything below it) is
  // refused with access denied, as a file of another user is.
  void DenyAccess(const std::string& path);
  // A name that IsProgram finds.
  void AddProgram(const std::string& program);
  // The file opens for reading only; writing it is access denied. A
  // directory made read-only takes no new files.
  void MakeReadOnly(const std::string& path);
  // Every write to the file fails with `error` and writes nothing.
  void RefuseWrites(const std::string& path, host::DosError error = host::kDosWriteError);
  // Closing the file reports `error` (as a write a network file system
  // delayed does); it is closed all the same.
  void FailCloses(const std::string& path, host::DosError error = host::kDosWriteError);
  // The disk takes `bytes` more bytes (of any file), then is full: a write
  // that crosses the limit stores what fits and fails with a write error.
  void FillDiskAfter(int64_t bytes);

  // Another program holds the file's lock (the file must exist) until
  // ReleaseLock.
  void HoldLock(const std::string& path);
  void ReleaseLock(const std::string& path);
  // Some handle, or another program, holds the file's lock.
  bool Locked(const std::string& path) const;

  // --- what the code did ---
  std::vector<FileAccess> accesses;

  // How often the file was opened, in any mode (replacements not counted).
  int Opens(const std::string& path) const;
  int Replacements(const std::string& path) const;

  // --- host::FileSystem ---
  host::Result<std::unique_ptr<host::File>> Open(const std::string& dosPath,
                                                 host::OpenMode mode) override;
  std::optional<std::string> FindDirectoryEntry(const std::string& directory,
                                                const std::string& name) override;
  host::DosError ReplaceFile(const std::string& dosPath, const std::vector<std::string>& chunks,
                             const std::function<void(size_t index)>& afterEachChunk) override;
  host::DosError ReplaceHandBackFile(const std::string& dosPath,
                                     const std::vector<std::string>& chunks,
                                     const std::function<void(size_t index)>& afterEachChunk,
                                     const host::HandBackRules& rules) override;
  host::FileRefusal HandBackRefusal(const std::string& dosPath,
                                    const host::HandBackRules& rules) override;
  // Recorded as a kRemoveLeftovers access of the directory; the fake leaves
  // no temporary files.
  void RemoveLeftoverTemporaries(const std::string& directory,
                                 const std::vector<std::string>& names) override;
  host::Result<std::string> CurrentDirectory() override;
  host::DosError ChangeDirectory(const std::string& dosPath) override;
  bool MayCreateIn(const std::string& directory) override;
  bool IsProgram(const std::string& program) override;

  struct Node;
  // Takes up to `wanted` bytes of the disk's free space; what it got.
  int64_t TakeSpace(int64_t wanted);

 private:
  // A DOS-style path as an absolute path of the fake.
  std::string Resolve(const std::string& dosPath) const;
  std::optional<std::string> EntryIn(const std::string& directory, const std::string& name) const;
  bool Denied(const std::string& path) const;
  bool IsDirectory(const std::string& path) const;
  // `path` does not exist and its directory takes no new files.
  bool RefusesNewFile(const std::string& path) const;
  std::shared_ptr<Node> FileAt(const std::string& path) const;
  host::FileRefusal RefusalAt(const std::string& path, const host::HandBackRules& rules) const;
  std::shared_ptr<Node> NewNode();

  std::map<std::string, std::shared_ptr<Node>> nodes_;
  std::string current_ = "/board";
  std::vector<std::string> denied_;
  std::vector<std::string> programs_;
  std::optional<int64_t> freeSpace_;
  uint64_t lastInode_ = 0;
};

}  // namespace testing_support
