#include "host/real_file_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "host/dos_path.h"
#include "host/link_rule.h"
#include "host/posix_io.h"

namespace host {

namespace {

DosError Failure(bool writing) { return DosErrorFromErrno(errno, writing); }

// Closes a descriptor at the end of its scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// --- the names that new files get between naming and renaming ---

// ".NAME.PID.N.tmp" beside NAME: a process killed between linking its new
// file and renaming it leaves this, and the pid tells whether it still runs.
std::string TemporaryName(const std::string& base, unsigned serial) {
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ".%ld.%u.tmp", static_cast<long>(::getpid()), serial);
  return "." + base + suffix;
}

// The pid of a name made by TemporaryName for `base` (its letters in any
// case); none for other names.
std::optional<long> PidOfTemporaryName(const std::string& entry, const std::string& base) {
  const size_t lead = base.size() + 2;  // "." + base + "."
  if (entry.size() <= lead || entry[0] != '.' || entry[lead - 1] != '.' ||
      !SameNameIgnoringCase(std::string_view(entry).substr(1, base.size()), base))
    return std::nullopt;
  const char* rest = entry.c_str() + lead;
  char* end = nullptr;
  const long pid = std::strtol(rest, &end, 10);
  if (end == rest || *end != '.' || pid <= 0) return std::nullopt;
  const char* serial = end + 1;
  std::strtoul(serial, &end, 10);
  if (end == serial || std::string(end) != ".tmp") return std::nullopt;
  return pid;
}

bool ProcessIsGone(long pid) {
  if (pid == ::getpid()) return true;  // an earlier process of our pid: ours never outlive the call
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// A regular file of this program's user (root's temporary files carry the
// owner of the file they replace).
bool OursToRemove(int directory, const char* name) {
  struct stat st;
  if (::fstatat(directory, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
  const uid_t self = ::geteuid();
  return self == 0 || st.st_uid == self;
}

// --- the new file beside the old one ---

enum class Outcome { kDone, kKeepsNothing };

// The new content's file: unnamed until it is renamed over the target, or,
// where the file system has no unnamed files, under a temporary name that
// the destructor removes unless it has been renamed.
class NewFile {
 public:
  NewFile(std::string directory, std::string base)
      : directory_(std::move(directory)), base_(std::move(base)) {}
  ~NewFile() {
    fd_.Reset();
    if (!name_.empty()) ::unlink(JoinPath(directory_, name_).c_str());
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // kDosAccessDenied when the directory takes no new files.
  DosError Create(mode_t mode) {
    const std::string dir = directory_.empty() ? "." : directory_;
    int fd = -1;
    if (::access("/proc/self/fd", X_OK) == 0) {
      do {
        fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
      } while (fd < 0 && errno == EINTR);
      if (fd >= 0) {
        fd_.Reset(fd);
        return kDosOk;
      }
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return Failure(true);
    }
    for (unsigned serial = 0; serial < 1000; ++serial) {
      const std::string name = TemporaryName(base_, serial);
      fd = ::open(JoinPath(directory_, name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd >= 0) {
        fd_.Reset(fd);
        name_ = name;
        return kDosOk;
      }
      if (errno != EEXIST && errno != EINTR) return Failure(true);
    }
    return kDosWriteError;
  }

  int fd() const { return fd_.get(); }

  // Gives the file the old one's owner, group and mode; false when this
  // process may not.
  bool TakeAttributesOf(const struct stat& old) {
    struct stat now;
    if (::fstat(fd(), &now) != 0) return false;
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
      (void)!::fchown(fd(), old.st_uid, old.st_gid);
    }
    // The mode after the owner: a change of owner may clear mode bits.
    if (::fchmod(fd(), old.st_mode & 07777) != 0) return false;
    if (::fstat(fd(), &now) != 0) return false;
    return now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
           (now.st_mode & 07777) == (old.st_mode & 07777);
  }

  // Synced, named and renamed over `target`.
  DosError PutInPlaceOf(const std::string& target) {
    while (::fsync(fd()) != 0) {
      if (errno != EINTR) return Failure(true);
    }
    if (name_.empty()) {
      const std::string self = "/proc/self/fd/" + std::to_string(fd());
      for (unsigned serial = 0; name_.empty(); ++serial) {
        const std::string name = TemporaryName(base_, serial);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, JoinPath(directory_, name).c_str(),
                     AT_SYMLINK_FOLLOW) == 0) {
          name_ = name;
        } else if (errno != EEXIST || serial >= 1000) {
          return Failure(true);
        }
      }
    }
    if (::rename(JoinPath(directory_, name_).c_str(), target.c_str()) != 0) return Failure(true);
    name_.clear();
    // Make the rename itself durable; a failure here leaves a complete file.
    Descriptor dir(::open(directory_.empty() ? "." : directory_.c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return kDosOk;
  }

 private:
  std::string directory_;
  std::string base_;
  Descriptor fd_;
  std::string name_;  // empty while unnamed
};

DosError WriteChunks(int fd, const std::vector<std::string>& chunks,
                     const std::function<void(size_t index)>& afterEachChunk) {
  for (size_t i = 0; i < chunks.size(); ++i) {
    if (DosError error = WriteAllTo(fd, chunks[i].data(), chunks[i].size())) return error;
    if (afterEachChunk) afterEachChunk(i);  // may end the program: the new file goes
  }
  return kDosOk;
}

// A new file beside the old one (or where none was), renamed over it.
// kKeepsNothing when the old file's owner, group or mode cannot be given to
// a new file, or the directory takes no new files.
DosError ReplaceBeside(const std::string& target, const struct stat* old,
                       const std::vector<std::string>& chunks,
                       const std::function<void(size_t index)>& afterEachChunk, Outcome* outcome) {
  *outcome = Outcome::kDone;
  NewFile file(ParentOf(target), BaseNameOf(target));
  // Until the old mode is set, nobody else can read the caller's data.
  if (DosError error = file.Create(old ? 0600 : 0666)) {
    if (old && error == kDosAccessDenied) *outcome = Outcome::kKeepsNothing;
    return error;
  }
  if (old && !file.TakeAttributesOf(*old)) {
    *outcome = Outcome::kKeepsNothing;
    return kDosAccessDenied;
  }
  if (DosError error = WriteChunks(file.fd(), chunks, afterEachChunk)) return error;
  return file.PutInPlaceOf(target);
}

// --- rewriting in place ---

Result<std::string> ReadWhole(int fd, off_t size) {
  std::string bytes(static_cast<size_t>(size), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failure(false);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

DosError WriteWholeAt0(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failure(true);
    }
    if (n == 0) return kDosWriteError;
    done += static_cast<size_t>(n);
  }
  return kDosOk;
}

DosError TruncateTo(int fd, size_t size) {
  while (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) return Failure(true);
  }
  return kDosOk;
}

// The steps run first: a program that ends during them leaves the file as
// it was.
DosError RewriteInPlace(int fd, const struct stat& old, const std::vector<std::string>& chunks,
                        const std::function<void(size_t index)>& afterEachChunk) {
  std::string text;
  for (size_t i = 0; i < chunks.size(); ++i) {
    text += chunks[i];
    if (afterEachChunk) afterEachChunk(i);
  }
  if (!S_ISREG(old.st_mode)) return WriteAllTo(fd, text.data(), text.size());

  Result<std::string> before = ReadWhole(fd, old.st_size);
  if (!before) return before.error();
  // Space for the longer content first, so that a full disk changes nothing.
  if (text.size() > before->size() &&
      ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(text.size())) != 0 &&
      (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
    return Failure(true);
  }
  // A shorter content goes out with the end-of-text mark after it, in the
  // same write: a program killed before the cut leaves a file that every
  // reader stopping at Ctrl-Z reads as the new one.
  const bool shorter = text.size() < before->size();
  DosError error = WriteWholeAt0(fd, shorter ? text + '\x1A' : text);
  if (!error && shorter) error = TruncateTo(fd, text.size());
  if (error) {
    // Put back what was there; the content stays the old one.
    if (!WriteWholeAt0(fd, *before)) (void)TruncateTo(fd, before->size());
    return error;
  }
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return Failure(true);
  }
  return kDosOk;
}

bool HasExtendedAttributes(int fd) {
  const ssize_t size = ::flistxattr(fd, nullptr, 0);
  return size > 0;
}

}  // namespace

void RemoveLeftoversOf(const std::string& linuxDirectory, const std::vector<std::string>& names) {
  std::unique_ptr<DIR, int (*)(DIR*)> stream(
      ::opendir(linuxDirectory.empty() ? "." : linuxDirectory.c_str()), ::closedir);
  if (!stream) return;
  while (const dirent* entry = ::readdir(stream.get())) {
    for (const std::string& name : names) {
      const std::optional<long> pid = PidOfTemporaryName(entry->d_name, name);
      if (pid && ProcessIsGone(*pid) && OursToRemove(::dirfd(stream.get()), entry->d_name)) {
        ::unlinkat(::dirfd(stream.get()), entry->d_name, 0);
        break;
      }
    }
  }
}

DosError ReplaceRealFile(const std::string& linuxPath, const std::vector<std::string>& chunks,
                         const std::function<void(size_t index)>& afterEachChunk,
                         const HandBackRules* rules) {
  // A symbolic link keeps pointing at the file: the file it names is the
  // one replaced, where the link rule lets it be followed.
  const LinkEnd end = FollowTrustedLinks(linuxPath);
  if (end.refusal != FileRefusal::kNone) return kDosAccessDenied;
  const std::string& target = end.path;
  RemoveLeftoversOf(ParentOf(target), {BaseNameOf(target)});

  // A file the door could not rewrite in place is not replaced either: a
  // read-only one stays read-only. Opened without following a link: one
  // put there since is no file of this replacement.
  const int fd = OpenWithoutFollowing(target, O_RDWR);
  Outcome outcome;
  if (fd < 0) {
    if (errno == ELOOP) return kDosAccessDenied;
    if (errno != ENOENT) return OpenFailure(target, errno, true);
    if (rules && rules->sameAs) return kDosAccessDenied;  // the file read is gone
    if (!IsDirectory(ParentOf(target))) return kDosPathNotFound;
    return ReplaceBeside(target, nullptr, chunks, afterEachChunk, &outcome);
  }
  Descriptor file(fd);
  struct stat old;
  if (::fstat(fd, &old) != 0) return Failure(true);
  if (rules && RefusalOf(old, target, *rules) != FileRefusal::kNone) return kDosAccessDenied;

  if (S_ISREG(old.st_mode) && old.st_nlink == 1 && !HasExtendedAttributes(fd)) {
    const DosError error = ReplaceBeside(target, &old, chunks, afterEachChunk, &outcome);
    if (outcome == Outcome::kDone) return error;
  }
  return RewriteInPlace(fd, old, chunks, afterEachChunk);
}

}  // namespace host
