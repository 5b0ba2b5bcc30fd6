/*
 * Builds the file operations that are the same for every file system out of the virtual ones:
 * reads loop over Read, lock waits over TryLockExclusive, and path lookup asks FindDirectoryEntry.
 */
#include "host/file_system.h"

#include <algorithm>
#include <cstdint>

#include "host/dos_path.h"

namespace host {

Result<size_t> File::ReadAt(int64_t offset, void* buffer, size_t size) {
  // kDosOk is zero, so only a failed seek returns here.
  if (DosError error = Seek(offset)) return error;
  return Read(buffer, size);
}

Result<std::vector<uint8_t>> File::ReadAll() { return ReadAtMost(SIZE_MAX); }

Result<std::vector<uint8_t>> File::ReadAtMost(size_t limit) {
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  while (bytes.size() < limit) {
    const size_t wanted = std::min(sizeof chunk, limit - bytes.size());
    Result<size_t> got = Read(chunk, wanted);
    if (!got) return got.error();
    bytes.insert(bytes.end(), chunk, chunk + *got);
    // A short read means the end of the file. With a limit of 100000 the second pass wants 34464
    // bytes, and fewer stop the loop.
    if (*got < wanted) break;
  }
  return bytes;
}

bool File::IsRegular() {
  const Result<FileFacts> facts = Facts();
  return facts && facts->regular;
}

DosError LockWaiting(File& file, const LockWait& wait) {
  if (!wait) return file.LockExclusive();
  for (;;) {
    Result<bool> taken = file.TryLockExclusive();
    // A failed attempt ends the wait at once; only a held lock leads to another pass.
    if (!taken) return taken.error();
    if (*taken) return kDosOk;
    if (!wait()) return kDosLockViolation;
  }
}

std::string LinuxPath(FileSystem& files, const std::string& dosPath) {
  return ResolveDosPath(dosPath, [&files](const std::string& directory, const std::string& name) {
    return files.FindDirectoryEntry(directory, name);
  });
}

}  // namespace host
