#include "host/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>

namespace host {

namespace {

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameNameIgnoringCase(const char* a, const std::string& b) {
  size_t i = 0;
  for (; a[i] != '\0'; ++i) {
    if (i >= b.size() || FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return i == b.size();
}

// The directory part of a resolved path: "" for the current directory.
std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// ENOENT names a missing file when its directory exists, a missing path
// otherwise.
int OpenFailure(const std::string& path, int errnoValue, bool writing) {
  if (errnoValue == ENOENT && !IsDirectory(ParentOf(path))) return kDosPathNotFound;
  return DosErrorFromErrno(errnoValue, writing);
}

// Removes a temporary file unless it has been renamed into place.
struct TemporaryFile {
  std::string path;
  int fd = -1;
  bool placed = false;
  ~TemporaryFile() {
    if (fd >= 0) ::close(fd);
    if (!placed && !path.empty()) ::unlink(path.c_str());
  }
};

}  // namespace

int DosErrorFromErrno(int errnoValue, bool writing) {
  switch (errnoValue) {
    case 0:
      return kDosOk;
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return kDosAccessDenied;
    case EBADF:
      return kDosInvalidHandle;
    case EEXIST:
      return kDosFileExists;
    default:
      return writing ? kDosWriteError : kDosReadError;
  }
}

std::optional<std::string> FindDirectoryEntry(const std::string& directory,
                                              const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
  if (name == "." || name == "..") return name;
  const std::string dir = directory.empty() ? "." : directory;
  struct stat st;
  const std::string exact = (dir.back() == '/' ? dir : dir + "/") + name;
  if (::lstat(exact.c_str(), &st) == 0) return name;

  std::unique_ptr<DIR, int (*)(DIR*)> stream(::opendir(dir.c_str()), ::closedir);
  if (!stream) return std::nullopt;
  // Of several spellings that differ only in case, the byte-wise smallest
  // wins, so that every run picks the same file.
  std::optional<std::string> found;
  while (const dirent* entry = ::readdir(stream.get())) {
    if (!SameNameIgnoringCase(entry->d_name, name)) continue;
    if (!found || std::string(entry->d_name) < *found) found = entry->d_name;
  }
  return found;
}

std::string ResolveDosPath(const std::string& dosPath) {
  std::string path = dosPath;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  if (path.empty()) return path;

  std::string resolved = path.front() == '/' ? "/" : "";
  bool matching = true;  // false once a component names nothing
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string component = path.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    std::string name = component;
    if (matching) {
      if (auto entry = FindDirectoryEntry(resolved, component)) {
        name = *entry;
      } else {
        matching = false;
      }
    }
    if (!resolved.empty() && resolved.back() != '/') resolved += '/';
    resolved += name;
  }
  if (path.back() == '/' && !resolved.empty() && resolved.back() != '/') resolved += '/';
  return resolved;
}

// --- DosFile ---

DosFile::~DosFile() {
  if (fd_ >= 0) ::close(fd_);
}

DosFile::DosFile(DosFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

int DosFile::Open(const std::string& dosPath, OpenMode mode) {
  Close();
  const std::string path = ResolveDosPath(dosPath);
  int flags = O_CLOEXEC;
  bool writing = true;
  switch (mode) {
    case OpenMode::kRead:
      flags |= O_RDONLY;
      writing = false;
      break;
    case OpenMode::kReadWrite:
      flags |= O_RDWR;
      break;
    case OpenMode::kCreate:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case OpenMode::kCreateNew:
      flags |= O_RDWR | O_CREAT | O_EXCL;
      break;
    case OpenMode::kAppend:
      flags |= O_WRONLY | O_CREAT | O_APPEND;
      break;
  }
  if (path.empty()) return kDosFileNotFound;
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return OpenFailure(path, errno, writing);
  // Reading opens a directory without complaint; a directory standing where
  // a file is expected is access denied, as DOS reports it.
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return kDosAccessDenied;
  }
  fd_ = fd;
  return kDosOk;
}

int DosFile::Close() {
  if (fd_ < 0) return kDosOk;
  const int fd = fd_;
  fd_ = -1;
  // The descriptor is gone even when close reports EINTR; never retry it.
  if (::close(fd) != 0 && errno != EINTR) return DosErrorFromErrno(errno, true);
  return kDosOk;
}

int DosFile::Read(void* buffer, size_t size, size_t* got) {
  *got = 0;
  if (fd_ < 0) return kDosInvalidHandle;
  auto* bytes = static_cast<uint8_t*>(buffer);
  while (*got < size) {
    const ssize_t n = ::read(fd_, bytes + *got, size - *got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno, false);
    }
    if (n == 0) break;
    *got += static_cast<size_t>(n);
  }
  return kDosOk;
}

int DosFile::ReadAll(std::vector<uint8_t>* bytes) {
  bytes->clear();
  if (fd_ < 0) return kDosInvalidHandle;
  uint8_t chunk[65536];
  for (;;) {
    size_t got = 0;
    if (int error = Read(chunk, sizeof chunk, &got)) return error;
    bytes->insert(bytes->end(), chunk, chunk + got);
    if (got < sizeof chunk) return kDosOk;
  }
}

int DosFile::Write(const void* buffer, size_t size) {
  if (fd_ < 0) return kDosInvalidHandle;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd_, bytes + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno, true);
    }
    if (n == 0) return kDosWriteError;
    done += static_cast<size_t>(n);
  }
  return kDosOk;
}

int DosFile::Seek(int64_t offset) {
  if (fd_ < 0) return kDosInvalidHandle;
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return DosErrorFromErrno(errno, false);
  return kDosOk;
}

int DosFile::Size(int64_t* size) {
  *size = 0;
  if (fd_ < 0) return kDosInvalidHandle;
  struct stat st;
  if (::fstat(fd_, &st) != 0) return DosErrorFromErrno(errno, false);
  *size = static_cast<int64_t>(st.st_size);
  return kDosOk;
}

int DosFile::Truncate(int64_t size) {
  if (fd_ < 0) return kDosInvalidHandle;
  while (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) return DosErrorFromErrno(errno, true);
  }
  return kDosOk;
}

int DosFile::LockExclusive() {
  if (fd_ < 0) return kDosInvalidHandle;
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) return DosErrorFromErrno(errno, true);
  }
  return kDosOk;
}

int DosFile::Unlock() {
  if (fd_ < 0) return kDosInvalidHandle;
  while (::flock(fd_, LOCK_UN) != 0) {
    if (errno != EINTR) return DosErrorFromErrno(errno, true);
  }
  return kDosOk;
}

int DosFile::Sync() {
  if (fd_ < 0) return kDosInvalidHandle;
  while (::fsync(fd_) != 0) {
    if (errno == EINVAL || errno == EROFS) return kDosOk;  // nothing to flush (pipe, special file)
    if (errno != EINTR) return DosErrorFromErrno(errno, true);
  }
  return kDosOk;
}

// --- replacing a file whole ---

int ReplaceFileAtomically(const std::string& dosPath,
                          const std::vector<std::string>& chunks,
                          void (*afterEachChunk)(size_t index, void* context),
                          void* context) {
  std::string target = ResolveDosPath(dosPath);
  if (target.empty()) return kDosFileNotFound;
  if (target.back() == '/') return kDosAccessDenied;

  // A symbolic link keeps pointing at the file: the file it names is the
  // one replaced.
  struct stat old;
  bool haveOld = ::lstat(target.c_str(), &old) == 0;
  if (haveOld && S_ISLNK(old.st_mode)) {
    if (char* real = ::realpath(target.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
    haveOld = ::stat(target.c_str(), &old) == 0;
  }
  if (haveOld && S_ISDIR(old.st_mode)) return kDosAccessDenied;

  const std::string directory = ParentOf(target);
  const std::string base = target.substr(target.find_last_of('/') + 1);
  const std::string prefix = (directory.empty() ? "" : (directory == "/" ? "/" : directory + "/")) + "." + base;

  // A name of our own, created exclusively with the usual 0666 less umask.
  static std::atomic<unsigned> counter{0};
  TemporaryFile temp;
  for (int attempt = 0; temp.fd < 0; ++attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%ld.%u.tmp", static_cast<long>(::getpid()), counter.fetch_add(1));
    const std::string candidate = prefix + suffix;
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      temp.path = candidate;
      temp.fd = fd;
    } else if (errno != EEXIST && errno != EINTR) {
      return OpenFailure(candidate, errno, true);
    } else if (attempt > 1000) {
      return kDosWriteError;
    }
  }

  for (size_t i = 0; i < chunks.size(); ++i) {
    const std::string& chunk = chunks[i];
    size_t done = 0;
    while (done < chunk.size()) {
      const ssize_t n = ::write(temp.fd, chunk.data() + done, chunk.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return DosErrorFromErrno(errno, true);
      }
      if (n == 0) return kDosWriteError;
      done += static_cast<size_t>(n);
    }
    if (afterEachChunk) afterEachChunk(i, context);  // may throw: the guard removes the temp
  }

  if (haveOld) {
    // Keep the owner too when we may (a door run as root must not take the
    // BBS's file away from it); not being allowed to is no failure. The mode
    // comes after, since a change of owner may clear mode bits.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      (void)!::fchown(temp.fd, old.st_uid, old.st_gid);
    }
    if (::fchmod(temp.fd, old.st_mode & 07777) != 0) return DosErrorFromErrno(errno, true);
  }
  while (::fsync(temp.fd) != 0) {
    if (errno != EINTR) return DosErrorFromErrno(errno, true);
  }
  const int fd = temp.fd;
  temp.fd = -1;
  if (::close(fd) != 0 && errno != EINTR) return DosErrorFromErrno(errno, true);
  if (::rename(temp.path.c_str(), target.c_str()) != 0) return DosErrorFromErrno(errno, true);
  temp.placed = true;

  // Make the rename itself durable; a failure here leaves a complete file.
  const int dirFd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return kDosOk;
}

// --- current directory ---

int CurrentDirectory(std::string* path) {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      *path = buffer.data();
      return kDosOk;
    }
    if (errno != ERANGE) return errno == ENOENT ? kDosPathNotFound : DosErrorFromErrno(errno, false);
    buffer.resize(buffer.size() * 2);
  }
}

int ChangeDirectory(const std::string& path) {
  const std::string resolved = ResolveDosPath(path);
  if (resolved.empty()) return kDosPathNotFound;
  if (::chdir(resolved.c_str()) != 0) {
    // DOS knows only "path not found" for a directory that is not there.
    return errno == ENOENT ? kDosPathNotFound : DosErrorFromErrno(errno, false);
  }
  return kDosOk;
}

}  // namespace host
