#pragma once
// A fresh directory for a test's real files, and the bytes of a file.

#include <filesystem>
#include <set>
#include <string>

namespace testing_support {

// Made under the system's temporary directory and removed, with everything
// in it, at the end of its life. The door and the editor work in their
// current directory: kAsCurrent makes it that for its lifetime.
class ScratchDirectory {
 public:
  enum Use { kBeside, kAsCurrent };

  explicit ScratchDirectory(Use use = kBeside);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The path of an entry.
  std::string File(const std::string& name) const;
  // The directory as the door holds a drop path: with its final backslash.
  std::string DosPath() const;

  // Writes the bytes exactly, replacing what was there; returns the path.
  std::string Write(const std::string& name, const std::string& bytes) const;
  // The whole file (empty when it is not there).
  std::string Read(const std::string& name) const;
  bool Has(const std::string& name) const;
  // The names of the entries.
  std::set<std::string> Entries() const;
  // Copies a file in under `as` (its own name when empty), replacing what
  // was there.
  void CopyIn(const std::filesystem::path& file, const std::string& as = "") const;
  void Rename(const std::string& from, const std::string& to) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;  // the current directory before, for kAsCurrent
};

std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace testing_support
