#include "host/diagnostics_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "host/dos_path.h"
#include "host/link_rule.h"

namespace host {

namespace {

// Opened with OpenWithoutFollowing: a symbolic link is refused, and a FIFO
// put in the file's place does not hold the door before its first line.
constexpr int kAppendFlags = O_WRONLY | O_APPEND | O_NOCTTY;

// Why an open of the file for appending failed, as the sysop needs it.
std::string NotARegularFile() { return "it is not a regular file"; }

std::string OpenFailure(int error) {
  if (error == ELOOP) return "it is a symbolic link";
  // A FIFO without a reader, a device without its driver.
  if (error == ENXIO) return NotARegularFile();
  return std::strerror(error);
}

class SystemLog : public DiagnosticsLog {
 public:
  void Write(const std::string& line) override { WriteToSystemLog(line); }
};

// Each line goes out in one write at the end of the file, so that the
// lines of several nodes sharing the file never mix.
class FileLog : public DiagnosticsLog {
 public:
  explicit FileLog(int fd) : fd_(fd) {}
  ~FileLog() override { close(fd_); }
  FileLog(const FileLog&) = delete;
  FileLog& operator=(const FileLog&) = delete;

  void Write(const std::string& line) override {
    char stamp[32] = "";
    const time_t now = time(nullptr);
    struct tm local {};
    if (localtime_r(&now, &local) != nullptr) strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    const std::string text =
        std::string(stamp) + " tmark[" + std::to_string(getpid()) + "]: " + line + "\n";
    size_t written = 0;
    while (written < text.size()) {
      const ssize_t n = write(fd_, text.data() + written, text.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // a full disk: the line is lost, the call goes on
      written += static_cast<size_t>(n);
    }
  }

 private:
  int fd_;
};

}  // namespace

void WriteToSystemLog(const std::string& line) {
  static const bool opened = [] {
    openlog("tmark", LOG_PID, LOG_USER);
    return true;
  }();
  (void)opened;
  syslog(LOG_NOTICE, "%s", line.c_str());
}

Result<std::unique_ptr<DiagnosticsLog>, std::string> OpenDiagnosticsLog(const std::string& target) {
  if (target == kSystemLogTarget) return std::unique_ptr<DiagnosticsLog>(std::make_unique<SystemLog>());
  const int fd = OpenWithoutFollowing(target, kAppendFlags | O_CREAT, 0640);
  if (fd < 0) return OpenFailure(errno);
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return NotARegularFile();
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) (void)fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return std::unique_ptr<DiagnosticsLog>(std::make_unique<FileLog>(fd));
}

std::string DiagnosticsFileProblem(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) {
    if (errno != ENOENT) return std::strerror(errno);
    // Not there yet: the first line makes it, if its directory takes it.
    const std::string parent = ParentOf(path);
    const std::string directory = parent.empty() ? "." : parent;
    if (faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
      return std::string("it cannot be made in ") + directory + ": " + std::strerror(errno);
    return "";
  }
  if (S_ISLNK(status.st_mode)) return OpenFailure(ELOOP);
  if (!S_ISREG(status.st_mode)) return NotARegularFile();
  const int fd = OpenWithoutFollowing(path, kAppendFlags);
  if (fd < 0) return OpenFailure(errno);
  close(fd);
  return "";
}

}  // namespace host
