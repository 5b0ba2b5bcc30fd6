#pragma once
// What the drop-file tests share: a private drop directory filled from the
// fixtures or from bytes, and the caller's fields a reader fills.
// Header-only: the fixture directory is known to the test program only.

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "door/runtime/door_context.h"

namespace testing_support {

inline std::filesystem::path DropFixturePath(const std::string& relativePath) {
  return std::filesystem::path(TOLLMARK_FIXTURES) / "dropfiles" / relativePath;
}

// The fixture file's bytes.
inline std::string FixtureBytes(const std::string& relativePath) {
  std::ifstream in(DropFixturePath(relativePath), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DropDirectory {
 public:
  DropDirectory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tollmark-drop-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary directory");
    path_ = pattern;
  }
  ~DropDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  DropDirectory(const DropDirectory&) = delete;
  DropDirectory& operator=(const DropDirectory&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The directory as the door holds it after configuration line 2 got its
  // final backslash: "/tmp/tollmark-drop-AbC123\".
  std::string DosPath() const { return path_.string() + "\\"; }

  // Copies every file of the fixture directory in, names kept.
  void CopyFixture(const std::string& fixture) {
    for (const auto& entry : std::filesystem::directory_iterator(DropFixturePath(fixture)))
      std::filesystem::copy_file(entry.path(), path_ / entry.path().filename());
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  void Rename(const std::string& from, const std::string& to) {
    std::filesystem::rename(path_ / from, path_ / to);
  }

 private:
  std::filesystem::path path_;
};

// The caller's fields a drop file fills.
struct Caller {
  std::string name;
  int32_t baud;
  int16_t port;
  int16_t level;
  int16_t minutes;
  bool ansi;
  bool operator==(const Caller&) const = default;
};

inline void PrintTo(const Caller& c, std::ostream* os) {
  *os << "{name \"" << c.name << "\", baud " << c.baud << ", port " << c.port << ", level "
      << c.level << ", minutes " << c.minutes << ", ansi " << c.ansi << "}";
}

inline Caller SessionCaller(const door::DoorContext& door) {
  const door::DoorSession& s = door.session;
  return {s.CallerName, s.BaudRate, s.ComPort, s.SecurityLevel, s.TimeLimit, s.AnsiMode};
}

// `caller` with some fields changed.
inline Caller Changed(Caller caller, void (*change)(Caller&)) {
  change(caller);
  return caller;
}

// A start-up error line as the sysop sees it: character 254, then `lead`,
// the drop path with a-z in capitals, and `text`.
inline std::string DropErrorLine(const std::string& lead, const std::string& dropPath,
                                 const std::string& text) {
  std::string upper = dropPath;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return "\xFE" + lead + upper + text;
}

}  // namespace testing_support
