#include "host/real_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "host/dos_path.h"
#include "host/link_rule.h"
#include "host/posix_io.h"
#include "host/real_file_replacement.h"

namespace host {

namespace {

// The DosError of the errno a failed call left.
DosError Failure(bool writing) { return DosErrorFromErrno(errno, writing); }

class RealFile : public File {
 public:
  explicit RealFile(int fd) : fd_(fd) {}
  // A file its owner did not close is left on an error path: nobody is
  // there to be told how the close went.
  ~RealFile() override { (void)Close(); }
  RealFile(const RealFile&) = delete;
  RealFile& operator=(const RealFile&) = delete;

  Result<size_t> Read(void* buffer, size_t size) override {
    return ReadFully(buffer, size, [this](uint8_t* into, size_t wanted, size_t) {
      return ::read(fd_, into, wanted);
    });
  }

  // One call where a seek and a read would be two.
  Result<size_t> ReadAt(int64_t offset, void* buffer, size_t size) override {
    return ReadFully(buffer, size, [this, offset](uint8_t* into, size_t wanted, size_t got) {
      return ::pread(fd_, into, wanted, static_cast<off_t>(offset + static_cast<int64_t>(got)));
    });
  }

  DosError Write(const void* buffer, size_t size) override {
    if (fd_ < 0) return kDosInvalidHandle;
    return WriteAllTo(fd_, buffer, size);
  }

  DosError Seek(int64_t offset) override {
    if (fd_ < 0) return kDosInvalidHandle;
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return Failure(false);
    return kDosOk;
  }

  Result<int64_t> Size() override {
    if (fd_ < 0) return kDosInvalidHandle;
    struct stat st;
    if (::fstat(fd_, &st) != 0) return Failure(false);
    return static_cast<int64_t>(st.st_size);
  }

  DosError Truncate(int64_t size) override {
    if (fd_ < 0) return kDosInvalidHandle;
    while (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
      if (errno != EINTR) return Failure(true);
    }
    return kDosOk;
  }

  Result<FileFacts> Facts() override {
    if (fd_ < 0) return kDosInvalidHandle;
    struct stat st;
    if (::fstat(fd_, &st) != 0) return Failure(false);
    return FileFacts{{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)},
                     S_ISREG(st.st_mode)};
  }

  DosError LockExclusive() override { return Flock(LOCK_EX); }
  Result<bool> TryLockExclusive() override {
    if (fd_ < 0) return kDosInvalidHandle;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) return false;
      if (errno != EINTR) return Failure(true);
    }
    return true;
  }
  DosError Unlock() override { return Flock(LOCK_UN); }

  DosError Sync() override {
    if (fd_ < 0) return kDosInvalidHandle;
    while (::fsync(fd_) != 0) {
      if (errno == EINVAL || errno == EROFS) return kDosOk;  // nothing to flush (pipe, special file)
      if (errno != EINTR) return Failure(true);
    }
    return kDosOk;
  }

  DosError Close() override {
    if (fd_ < 0) return kDosOk;
    const int fd = fd_;
    fd_ = -1;
    // The descriptor is gone even when close reports EINTR; never retry it.
    if (::close(fd) != 0 && errno != EINTR) return Failure(true);
    return kDosOk;
  }

 private:
  // Reads until `size` bytes or the end, retrying interruptions:
  // readSome(into, wanted, got) is one read of the next piece.
  template <typename ReadSome>
  Result<size_t> ReadFully(void* buffer, size_t size, ReadSome readSome) {
    if (fd_ < 0) return kDosInvalidHandle;
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t got = 0;
    while (got < size) {
      const ssize_t n = readSome(bytes + got, size - got, got);
      if (n < 0) {
        if (errno == EINTR) continue;
        return Failure(false);
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    return got;
  }

  DosError Flock(int operation) {
    if (fd_ < 0) return kDosInvalidHandle;
    while (::flock(fd_, operation) != 0) {
      if (errno != EINTR) return Failure(true);
    }
    return kDosOk;
  }

  int fd_;
};

int OpenFlags(OpenMode mode) {
  switch (mode) {
    case OpenMode::kRead:
      return O_RDONLY;
    case OpenMode::kReadWrite:
      return O_RDWR;
    case OpenMode::kCreate:
      return O_WRONLY | O_CREAT | O_TRUNC;
    case OpenMode::kCreateNew:
      return O_RDWR | O_CREAT | O_EXCL;
    case OpenMode::kAppend:
      return O_WRONLY | O_CREAT | O_APPEND;
  }
  return O_RDONLY;
}

// Links at the end of the path followed under the link rule; a FIFO never
// waits for its other end, in the open or in a read.
int OpenDescriptor(const char* path, OpenMode mode) {
  return OpenFollowingTrustedLinks(path, OpenFlags(mode));
}

// The path opened with its separators as "/" and every component as
// spelled; -1 when that fails, whatever the reason.
int OpenAsSpelled(const std::string& dosPath, OpenMode mode) {
  if (dosPath.empty()) return -1;
  if (dosPath.find('\\') == std::string::npos) return OpenDescriptor(dosPath.c_str(), mode);
  std::string path = dosPath;
  std::replace(path.begin(), path.end(), '\\', '/');
  return OpenDescriptor(path.c_str(), mode);
}

std::optional<std::string> FindEntry(const std::string& directory, const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
  if (name == "." || name == "..") return name;
  struct stat st;
  if (::lstat(JoinPath(directory.empty() ? "." : directory, name).c_str(), &st) == 0) return name;

  std::unique_ptr<DIR, int (*)(DIR*)> stream(::opendir(directory.empty() ? "." : directory.c_str()),
                                            ::closedir);
  if (!stream) return std::nullopt;
  std::vector<std::string> candidates;
  while (const dirent* entry = ::readdir(stream.get())) {
    if (SameNameIgnoringCase(entry->d_name, name)) candidates.emplace_back(entry->d_name);
  }
  return PickDirectoryEntry(candidates, name);
}

// Both replacements, of a hand-back file with its `rules`.
DosError ReplaceAt(const std::string& dosPath, const std::vector<std::string>& chunks,
                   const std::function<void(size_t index)>& afterEachChunk, const HandBackRules* rules) {
  const std::string target = ResolveDosPath(dosPath);
  if (target.empty()) return kDosFileNotFound;
  if (target.back() == '/') return kDosAccessDenied;
  return ReplaceRealFile(target, chunks, afterEachChunk, rules);
}

}  // namespace

std::string ResolveDosPath(const std::string& dosPath) { return ResolveDosPath(dosPath, FindEntry); }

Result<std::unique_ptr<File>> RealFileSystem::Open(const std::string& dosPath, OpenMode mode) {
  // A name spelled as it is on the disk, the usual case, opens without a
  // search: when every component opens as spelled, each is the exact match
  // that the search would have taken first. A mode that may create a file
  // searches first, so as to find the file under another spelling rather
  // than create a second one.
  int fd = -1;
  if (mode == OpenMode::kRead || mode == OpenMode::kReadWrite) fd = OpenAsSpelled(dosPath, mode);
  if (fd < 0) {
    const std::string path = ResolveDosPath(dosPath);
    if (path.empty()) return kDosFileNotFound;
    fd = OpenDescriptor(path.c_str(), mode);
    // A missing file is judged where the links lead: a link into a
    // directory that is not there names a path that is not found.
    if (fd < 0 && errno == ENOENT) return OpenFailure(FollowTrustedLinks(path).path, ENOENT, mode != OpenMode::kRead);
    if (fd < 0) return OpenFailure(path, errno, mode != OpenMode::kRead);
  }
  // Reading opens a directory without complaint (the other modes refuse
  // one); a directory standing where a file is expected is access denied,
  // as DOS reports it.
  struct stat st;
  if (mode == OpenMode::kRead && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return kDosAccessDenied;
  }
  return std::unique_ptr<File>(std::make_unique<RealFile>(fd));
}

std::optional<std::string> RealFileSystem::FindDirectoryEntry(const std::string& directory,
                                                              const std::string& name) {
  return FindEntry(ResolveDosPath(directory), name);
}

DosError RealFileSystem::ReplaceFile(const std::string& dosPath, const std::vector<std::string>& chunks,
                                     const std::function<void(size_t index)>& afterEachChunk) {
  return ReplaceAt(dosPath, chunks, afterEachChunk, nullptr);
}

DosError RealFileSystem::ReplaceHandBackFile(const std::string& dosPath,
                                             const std::vector<std::string>& chunks,
                                             const std::function<void(size_t index)>& afterEachChunk,
                                             const HandBackRules& rules) {
  return ReplaceAt(dosPath, chunks, afterEachChunk, &rules);
}

FileRefusal RealFileSystem::HandBackRefusal(const std::string& dosPath, const HandBackRules& rules) {
  const LinkEnd end = FollowTrustedLinks(ResolveDosPath(dosPath));
  if (end.refusal != FileRefusal::kNone) return end.refusal;
  struct stat st;
  if (::lstat(end.path.c_str(), &st) != 0)
    return rules.sameAs ? FileRefusal::kNotTheFileRead : FileRefusal::kNone;
  return RefusalOf(st, end.path, rules);
}

void RealFileSystem::RemoveLeftoverTemporaries(const std::string& directory,
                                               const std::vector<std::string>& names) {
  RemoveLeftoversOf(ResolveDosPath(directory), names);
}

Result<std::string> RealFileSystem::CurrentDirectory() {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
    if (errno != ERANGE) return errno == ENOENT ? kDosPathNotFound : Failure(false);
    buffer.resize(buffer.size() * 2);
  }
}

bool RealFileSystem::MayCreateIn(const std::string& directory) {
  const std::string resolved = directory.empty() ? std::string(".") : ResolveDosPath(directory);
  if (resolved.empty()) return false;
  struct stat st;
  return ::stat(resolved.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         ::faccessat(AT_FDCWD, resolved.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool RealFileSystem::IsProgram(const std::string& program) {
  const auto runnable = [](const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
  };
  if (program.empty()) return false;
  if (program.find('/') != std::string::npos) return runnable(program);
  const char* path = std::getenv("PATH");
  std::string directories = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    const size_t end = directories.find(':', start);
    const std::string directory = directories.substr(start, end - start);
    if (runnable(JoinPath(directory.empty() ? "." : directory, program))) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

DosError RealFileSystem::ChangeDirectory(const std::string& dosPath) {
  const std::string resolved = ResolveDosPath(dosPath);
  if (resolved.empty()) return kDosPathNotFound;
  if (::chdir(resolved.c_str()) != 0) {
    // DOS knows only "path not found" for a directory that is not there.
    return errno == ENOENT ? kDosPathNotFound : Failure(false);
  }
  return kDosOk;
}

}  // namespace host
