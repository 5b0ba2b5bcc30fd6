#pragma once
// The file system of the machine the programs run on.

#include <string>

#include "host/file_system.h"

namespace host {

class RealFileSystem : public FileSystem {
 public:
  Result<std::unique_ptr<File>> Open(const std::string& dosPath, OpenMode mode) override;
  std::optional<std::string> FindDirectoryEntry(const std::string& directory,
                                                const std::string& name) override;
  // Replaces the file atomically (a new file beside it, renamed over it)
  // where that keeps its owner, group, mode, links and extended attributes;
  // otherwise rewrites it in place: the whole new content in one write,
  // then truncated to it, then synced. Links at the end of the path are
  // followed under the link rule (link_rule.h).
  DosError ReplaceFile(const std::string& dosPath, const std::vector<std::string>& chunks,
                       const std::function<void(size_t index)>& afterEachChunk) override;
  DosError ReplaceHandBackFile(const std::string& dosPath, const std::vector<std::string>& chunks,
                               const std::function<void(size_t index)>& afterEachChunk,
                               const HandBackRules& rules) override;
  FileRefusal HandBackRefusal(const std::string& dosPath, const HandBackRules& rules) override;
  void RemoveLeftoverTemporaries(const std::string& directory,
                                 const std::vector<std::string>& names) override;
  Result<std::string> CurrentDirectory() override;
  DosError ChangeDirectory(const std::string& dosPath) override;
  bool MayCreateIn(const std::string& directory) override;
  bool IsProgram(const std::string& program) override;
};

// The Linux path that a DOS-style path names on this machine.
std::string ResolveDosPath(const std::string& dosPath);

}  // namespace host
