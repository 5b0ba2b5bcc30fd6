// DOS-style paths as the configuration and the command line give them,
// resolved in a small directory tree: resolving twice changes nothing more,
// a path whose every component names an entry (in any case) resolves to
// that entry, and opening reads the file the resolved path names.

#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "host/real_file_system.h"

namespace {

// Entries of the tree below the scratch directory, and their contents.
// "Door.Sys" and "door.sys" differ only in case: the byte-wise smallest
// spelling, "Door.Sys", is the one chosen.
const char* const kNames[] = {"Node1", "Door.Sys", "door.sys", "BBS", "Users", "bbs.cfg", ".", ".."};

void MakeTree(const fuzz_support::ScratchDirectory& scratch) {
  std::filesystem::create_directories(scratch.Path() / "Node1");
  std::filesystem::create_directories(scratch.Path() / "BBS");
  scratch.Write("Node1/Door.Sys", "first");
  scratch.Write("Node1/door.sys", "second");
  scratch.Write("BBS/Users", "users");
  scratch.Write("bbs.cfg", "config");
}

std::string Recased(std::string name, FuzzedDataProvider& provider) {
  for (char& c : name) {
    if (provider.ConsumeBool())
      c = static_cast<char>(std::isupper(static_cast<unsigned char>(c))
                                ? std::tolower(static_cast<unsigned char>(c))
                                : std::toupper(static_cast<unsigned char>(c)));
  }
  return name;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz_support::ScratchDirectory& scratch = fuzz_support::ScratchDirectory::Get();
  static const bool made = (MakeTree(scratch), true);
  (void)made;

  FuzzedDataProvider provider(data, size);
  // The scratch directory as given, then components the fuzzer chooses.
  std::string path = provider.ConsumeBool() ? scratch.DosPath() : scratch.Path().string();
  bool allNamed = true;  // every component is one of the tree's names, recased
  std::vector<std::string> components;
  while (provider.remaining_bytes() > 0 && components.size() < 6) {
    path += provider.PickValueInArray({"\\", "/", "\\\\", "//"});
    std::string component;
    if (provider.ConsumeIntegralInRange(0, 3) == 0) {
      component = provider.ConsumeRandomLengthString(12);
      allNamed = false;
    } else {
      component = Recased(provider.PickValueInArray(kNames), provider);
    }
    components.push_back(component);
    path += component;
  }

  const std::string resolved = host::ResolveDosPath(path);
  FUZZ_CHECK(host::ResolveDosPath(resolved) == resolved);

  std::error_code error;
  const bool exists = std::filesystem::exists(resolved, error);
  if (exists) {
    // What opens is what the resolved path names.
    host::RealFileSystem files;
    host::Result<std::unique_ptr<host::File>> opened = files.Open(path, host::OpenMode::kRead);
    if (std::filesystem::is_regular_file(resolved, error)) {
      FUZZ_CHECK(opened.ok());
      const host::Result<std::vector<uint8_t>> bytes = (*opened)->ReadAll();
      FUZZ_CHECK(bytes.ok());
      const std::string expected = scratch.Read(
          std::filesystem::relative(resolved, scratch.Path(), error).string());
      FUZZ_CHECK(std::string(bytes->begin(), bytes->end()) == expected);
    } else {
      FUZZ_CHECK(opened.error() == host::kDosAccessDenied);
    }
  }

  // Components that each name something in their directory: the resolved
  // path names it too, spelled as on disk, in the same words but for case.
  bool reachable = allNamed;
  std::filesystem::path walk = scratch.Path();
  for (const std::string& component : components) {
    if (!reachable) break;
    // Only a directory has entries, "." and ".." among them.
    reachable = std::filesystem::is_directory(walk, error);
    if (component != "." && component != "..") {
      bool found = false;
      for (const auto& entry : std::filesystem::directory_iterator(walk, error))
        found = found || SameIgnoringCase(entry.path().filename().string(), component);
      reachable = reachable && found;
    }
    walk /= component;
  }
  if (reachable) {
    FUZZ_CHECK(exists);
    std::string expectedWords = path;
    for (char& c : expectedWords)
      if (c == '\\') c = '/';
    FUZZ_CHECK(SameIgnoringCase(std::filesystem::path(resolved).lexically_normal().string(),
                                std::filesystem::path(expectedWords).lexically_normal().string()));
  }
  return 0;
}
