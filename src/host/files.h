#pragma once
// Files as the programs see them: DOS-style names and paths opened on Linux,
// errors as MS-DOS error numbers.
//
// Paths: "\" is a directory separator like "/", and every component of a
// path is matched case-insensitively in its directory (an exact match first),
// so "/HOME/BBS\DOOR.SYS" opens /home/bbs/door.sys. A component that matches
// nothing keeps its spelling, so files the programs create get theirs.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

// MS-DOS error codes, and the I/O codes used where DOS has none.
enum DosError : int {
  kDosOk = 0,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosFileExists = 80,
  kDosReadError = 100,
  kDosWriteError = 101,
};

// errno of a failed operation as the DOS error number; `writing` chooses 101
// over 100 where DOS has no code of its own (a full disk among them).
int DosErrorFromErrno(int errnoValue, bool writing);

// The Linux path that a DOS-style path names (see above).
std::string ResolveDosPath(const std::string& dosPath);

// The name of an entry of `directory` (a Linux path, "" for the current
// directory) that matches `name` case-insensitively, exact match first; any
// kind of entry counts. Empty when none does.
std::optional<std::string> FindDirectoryEntry(const std::string& directory,
                                              const std::string& name);

enum class OpenMode {
  kRead,            // existing file, reading
  kReadWrite,       // existing file, reading and writing
  kCreate,          // create or truncate, writing
  kCreateNew,       // a new file, reading and writing; kDosFileExists if one is there
  kAppend,          // existing or created, writing at the end
};

// A file opened with a DOS-style path. Every operation returns a DosError.
class DosFile {
 public:
  DosFile() = default;
  ~DosFile();
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;

  int Open(const std::string& dosPath, OpenMode mode);
  bool IsOpen() const { return fd_ >= 0; }
  int Close();

  // Reads up to `size` bytes at the current position; *got receives the count.
  int Read(void* buffer, size_t size, size_t* got);
  // Reads the rest of the file from the current position.
  int ReadAll(std::vector<uint8_t>* bytes);
  int Write(const void* buffer, size_t size);
  int Seek(int64_t offset);
  int Size(int64_t* size);
  // Cuts the file to `size` bytes: takes back what a failed append wrote.
  int Truncate(int64_t size);
  // Advisory whole-file lock (flock) shared by the door nodes and the editor.
  int LockExclusive();
  int Unlock();
  int Sync();
  int Descriptor() const { return fd_; }

 private:
  int fd_ = -1;
};

// Writes `bytes` to a new file beside `dosPath` and renames it over the old
// one, keeping its permissions, so the file is always either the old one or
// the new one whole. `afterEachChunk`, when given, runs after each chunk of
// `chunks` is written (the bytes are the concatenation of the chunks).
int ReplaceFileAtomically(const std::string& dosPath,
                          const std::vector<std::string>& chunks,
                          void (*afterEachChunk)(size_t index, void* context),
                          void* context);

// Current working directory and changing it, as DOS error numbers.
int CurrentDirectory(std::string* path);
int ChangeDirectory(const std::string& path);

}  // namespace host
