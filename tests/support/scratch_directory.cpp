/*
 * Gives a test a real directory of its own and lets it plant, read and list files there by name.
 * The constructor creates the directory and may move the process into it; the destructor moves
 * back out and then deletes the tree. The calls in between join names onto path_, and the two free
 * functions at the end do the byte-exact reading and writing.
 */
#include "support/scratch_directory.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace testing_support {

namespace fs = std::filesystem;

ScratchDirectory::ScratchDirectory(Use use) {
  // mkdtemp replaces the six X's in place, so it needs a writable string, and afterwards the same
  // string holds the real name.
  std::string pattern = (fs::temp_directory_path() / "tollmark-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch directory");
  path_ = pattern;
  if (use == kAsCurrent) {
    previous_ = fs::current_path();
    fs::current_path(path_);
  }
}

// Errors go to an error_code, since an exception leaving a destructor would end the test program.
// The process leaves the directory before it is deleted; previous_ is empty unless kAsCurrent was
// asked for.
ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  if (!previous_.empty()) fs::current_path(previous_, ignored);
  // A test may have taken its rights away to show a refusal.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::string ScratchDirectory::File(const std::string& name) const { return (path_ / name).string(); }

std::string ScratchDirectory::DosPath() const { return path_.string() + "\\"; }

std::string ScratchDirectory::Write(const std::string& name, const std::string& bytes) const {
  WriteFileBytes(path_ / name, bytes);
  return File(name);
}

std::string ScratchDirectory::Read(const std::string& name) const { return ReadFileBytes(path_ / name); }

bool ScratchDirectory::Has(const std::string& name) const { return fs::exists(path_ / name); }

std::set<std::string> ScratchDirectory::Entries() const {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) names.insert(entry.path().filename().string());
  return names;
}

void ScratchDirectory::CopyIn(const fs::path& file, const std::string& as) const {
  fs::copy_file(file, path_ / (as.empty() ? file.filename().string() : as),
                fs::copy_options::overwrite_existing);
}

void ScratchDirectory::Rename(const std::string& from, const std::string& to) const {
  fs::rename(path_ / from, path_ / to);
}

std::string ReadFileBytes(const fs::path& path) {
  // A file that cannot be opened leaves the stream failed, so the iterators meet at once and the
  // result is empty.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testing_support
