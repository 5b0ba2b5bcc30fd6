/*
 * Helpers that turn the outcome of POSIX calls into a DosError or a plain yes or no.
 */
#include "host/posix_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "host/dos_path.h"

namespace host {

DosError WriteAllTo(int fd, const void* buffer, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno, true);
    }
    // Without this, a write that takes nothing would be repeated forever.
    if (n == 0) return kDosWriteError;
    done += static_cast<size_t>(n);
  }
  return kDosOk;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a directory counts; any failure gives false.
  return ::stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

DosError OpenFailure(const std::string& path, int errnoValue, bool writing) {
  if (errnoValue == ENOENT && !IsDirectory(ParentOf(path))) return kDosPathNotFound;
  return DosErrorFromErrno(errnoValue, writing);
}

}  // namespace host
