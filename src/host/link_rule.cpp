#include "host/link_rule.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "host/dos_path.h"

namespace host {

namespace {

constexpr int kMostLinks = 40;  // as far as the system follows a chain of them

// The text of the link open as `fd` (O_PATH), read from the link itself.
bool LinkText(int fd, std::string* text) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlinkat(fd, "", buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<size_t>(n) < buffer.size()) {
      text->assign(buffer.data(), static_cast<size_t>(n));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// Whether `owner` is root, this program's user or the owner of the
// directory that holds `linuxPath`.
bool TrustedOwner(uid_t owner, const std::string& linuxPath) {
  if (owner == 0 || owner == ::geteuid()) return true;
  struct stat directory;
  const std::string parent = ParentOf(linuxPath);
  return ::stat(parent.empty() ? "." : parent.c_str(), &directory) == 0 && directory.st_uid == owner;
}

}  // namespace

LinkEnd FollowTrustedLinks(const std::string& linuxPath) {
  LinkEnd end{linuxPath};
  for (int hop = 0; hop < kMostLinks; ++hop) {
    // The link is looked at through a descriptor of its own: its owner and
    // its text are those of the same link, whatever is renamed meanwhile.
    const int fd = ::open(end.path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return end;  // not there: whoever opens it says so
    struct stat st;
    std::string text;
    const bool link = ::fstat(fd, &st) == 0 && S_ISLNK(st.st_mode);
    const bool trusted = link && TrustedOwner(st.st_uid, end.path);
    const bool read = trusted && LinkText(fd, &text);
    ::close(fd);
    if (!link) return end;
    if (!trusted || !read || text.empty()) {
      end.refusal = FileRefusal::kLinkOfAnotherUser;
      return end;
    }
    end.path = text.front() == '/' ? text : JoinPath(ParentOf(end.path), text);
  }
  return end;  // a longer chain: opening its last link fails as a loop
}

FileRefusal RefusalOf(const struct stat& st, const std::string& linuxPath, const HandBackRules& rules) {
  if (S_ISLNK(st.st_mode)) return FileRefusal::kLinkOfAnotherUser;
  if (!S_ISREG(st.st_mode)) return FileRefusal::kNotRegularFile;
  if (rules.ownerChecked && !TrustedOwner(st.st_uid, linuxPath)) return FileRefusal::kOwnedByAnotherUser;
  if (rules.sameAs && !(*rules.sameAs == FileIdentity{static_cast<uint64_t>(st.st_dev),
                                                        static_cast<uint64_t>(st.st_ino)}))
    return FileRefusal::kNotTheFileRead;
  return FileRefusal::kNone;
}

int OpenWithoutFollowing(const std::string& linuxPath, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(linuxPath.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int OpenFollowingTrustedLinks(const std::string& linuxPath, int flags, mode_t mode) {
  // The usual file is no link: it opens at once.
  std::string opened = linuxPath;
  int fd = OpenWithoutFollowing(opened, flags, mode);
  // A link (ELOOP; EEXIST where a new file is asked for) is followed under
  // the rule; one put in its place meanwhile is followed again.
  for (int attempt = 0; fd < 0 && attempt < kMostLinks; ++attempt) {
    const int error = errno;
    struct stat st;
    const bool link = error == ELOOP || (error == EEXIST && ::lstat(opened.c_str(), &st) == 0 &&
                                         S_ISLNK(st.st_mode));
    if (!link) {
      errno = error;
      return -1;
    }
    const LinkEnd end = FollowTrustedLinks(linuxPath);
    if (end.refusal != FileRefusal::kNone) {
      errno = EACCES;
      return -1;
    }
    opened = end.path;
    fd = OpenWithoutFollowing(opened, flags, mode);
  }
  return fd;
}

}  // namespace host
