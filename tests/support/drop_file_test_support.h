#pragma once
// What the drop-file tests share: a drop directory filled from the fixtures,
// and the caller's fields a reader fills.
// Header-only: the fixture directory is known to the test program only.

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

#include "door/runtime/door_context.h"
#include "support/scratch_directory.h"

namespace testing_support {

inline std::filesystem::path DropFixturePath(const std::string& relativePath) {
  return std::filesystem::path(TOLLMARK_FIXTURES) / "dropfiles" / relativePath;
}

// The fixture file's bytes.
inline std::string FixtureBytes(const std::string& relativePath) {
  return ReadFileBytes(DropFixturePath(relativePath));
}

// Copies every file of a drop-file fixture directory in, names kept.
inline void CopyDropFixture(const ScratchDirectory& drop, const std::string& fixture) {
  for (const auto& entry : std::filesystem::directory_iterator(DropFixturePath(fixture)))
    drop.CopyIn(entry.path());
}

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
