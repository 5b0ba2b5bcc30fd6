#include "host/file_system.h"

namespace host {

Result<size_t> File::ReadAt(int64_t offset, void* buffer, size_t size) {
  if (DosError error = Seek(offset)) return error;
  return Read(buffer, size);
}

Result<std::vector<uint8_t>> File::ReadAll() {
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  for (;;) {
    Result<size_t> got = Read(chunk, sizeof chunk);
    if (!got) return got.error();
    bytes.insert(bytes.end(), chunk, chunk + *got);
    if (*got < sizeof chunk) return bytes;
  }
}

DosError LockWaiting(File& file, const LockWait& wait) {
  if (!wait) return file.LockExclusive();
  for (;;) {
    Result<bool> taken = file.TryLockExclusive();
    if (!taken) return taken.error();
    if (*taken) return kDosOk;
    if (!wait()) return kDosLockViolation;
  }
}

}  // namespace host
