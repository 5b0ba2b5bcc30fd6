#pragma once
// What the editor's unit tests share: a scratch directory to work in, a fake
// host that keeps what the work window showed at every key read, and file
// helpers.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/fake_host.h"

namespace editor_testing {

// Makes a fresh directory the current one for the test's lifetime.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    char pattern[] = "/tmp/tmarkcfg-unit-XXXXXX";
    path_ = mkdtemp(pattern);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// The work window (rows 6-23) as text, one line a row, trailing blanks cut,
// trailing empty rows dropped.
inline std::string WindowText(const testing_support::FakeHost& fake) {
  std::string text;
  std::string pendingEmpty;
  for (int row = 6; row <= 23; ++row) {
    std::string line = fake.Row(row);
    line.erase(line.find_last_not_of(' ') + 1);
    if (line.empty()) {
      pendingEmpty += "\n";
      continue;
    }
    text += pendingEmpty + line + "\n";
    pendingEmpty.clear();
  }
  return text;
}

// A fake host that notes the work window at each key read, so a test sees
// what the sysop saw while the editor waited.
class WatchedHost : public testing_support::FakeHost {
 public:
  uint8_t ReadKey() override {
    windowAtKeyRead.push_back(WindowText(*this));
    return FakeHost::ReadKey();
  }
  void Delay(uint32_t milliseconds) override {
    if (atDelay) atDelay(milliseconds);
    FakeHost::Delay(milliseconds);
  }
  std::vector<std::string> windowAtKeyRead;
  // Looks at the screen as each pause begins.
  std::function<void(uint32_t milliseconds)> atDelay;
};

inline std::string FileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// One 13-byte record as the editor writes it.
inline std::string PhoneRecordBytes(const std::string& number) {
  std::string record(13, '\0');
  record[0] = static_cast<char>(number.size());
  record.replace(1, number.size(), number);
  return record;
}

}  // namespace editor_testing
