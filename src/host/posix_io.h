#pragma once
// The few POSIX steps that the parts of the real file system share.

#include <cstddef>
#include <string>

#include "host/dos_error.h"

namespace host {

// Writes all `size` bytes to `fd`, retrying short writes and interruptions.
DosError WriteAllTo(int fd, const void* buffer, size_t size);

// Whether `path` ("" for the current directory) is a directory.
bool IsDirectory(const std::string& path);

// The DosError of a failed open of `path`: ENOENT names a missing file when
// its directory exists, a missing path otherwise.
DosError OpenFailure(const std::string& path, int errnoValue, bool writing);

}  // namespace host
