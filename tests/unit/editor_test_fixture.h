#pragma once
// What the editor's unit tests share: the editor in a scratch directory of
// its own, on a fake host that notes what the work window showed at every
// key read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/phone_records.h"
#include "support/scratch_directory.h"
#include "support/watched_host.h"

namespace editor_testing {

using testing_support::PhoneRecord;
using testing_support::ReadFileBytes;
using testing_support::ScratchDirectory;
using testing_support::WriteFileBytes;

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

// The scratch directory is the editor's current directory while a test
// runs; windowAtKeyRead holds the work window as each key read began, so a
// test sees what the sysop saw while the editor waited.
class EditorTest : public ::testing::Test {
 protected:
  EditorTest() {
    fake.beforeEachKeyRead = [this] { windowAtKeyRead.push_back(WindowText(fake)); };
  }

  ScratchDirectory directory{ScratchDirectory::kAsCurrent};
  testing_support::WatchedHost fake;
  std::vector<std::string> windowAtKeyRead;
};

}  // namespace editor_testing
