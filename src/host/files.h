#pragma once
// The file calls of the programs before the file system came behind
// Host::Files(): thin forwards to the real file system, kept while their
// callers move over. New code uses host/file_system.h.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/dos_error.h"
#include "host/file_system.h"
#include "host/real_file_system.h"

namespace host {

std::optional<std::string> FindDirectoryEntry(const std::string& directory,
                                              const std::string& name);

// A file of the real file system opened with a DOS-style path. Every
// operation returns a DosError.
class DosFile {
 public:
  int Open(const std::string& dosPath, OpenMode mode);
  bool IsOpen() const { return file_ != nullptr; }
  int Close();
  int Read(void* buffer, size_t size, size_t* got);
  int ReadAll(std::vector<uint8_t>* bytes);
  int Write(const void* buffer, size_t size);
  int Seek(int64_t offset);
  int Size(int64_t* size);
  int Truncate(int64_t size);
  int LockExclusive();
  int Unlock();
  int Sync();

 private:
  std::unique_ptr<File> file_;
};

int ReplaceFileAtomically(const std::string& dosPath, const std::vector<std::string>& chunks,
                          void (*afterEachChunk)(size_t index, void* context), void* context);

int CurrentDirectory(std::string* path);
int ChangeDirectory(const std::string& path);

}  // namespace host
