#pragma once
// A scratch board directory for the validation door's unit tests: the
// current directory while the test runs (restored afterwards), and a
// caller signed on to a fresh door.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "door/runtime/serial_port.h"
#include "door/validation/validation_context.h"
#include "support/exit_code.h"
#include "support/fake_host.h"

namespace validation_testing {

inline std::string FixturePath(const std::string& name) {
  return std::string(TOLLMARK_FIXTURES) + "/validation/" + name;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// One 13-byte phone record.
inline std::string PhoneRecord(const std::string& number) {
  std::string record(13, '\0');
  record[0] = static_cast<char>(number.size());
  record.replace(1, number.size(), number);
  return record;
}

inline std::string PhoneFile(const std::vector<std::string>& numbers) {
  std::string bytes;
  for (const std::string& n : numbers) bytes += PhoneRecord(n);
  return bytes;
}

// Lines joined with CR LF after each.
inline std::string DosLines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& l : lines) bytes += l + "\r\n";
  return bytes;
}

// The fixture's door information file as its 39 lines (index 0 unused).
inline std::vector<std::string> FixtureDoorInfoLines() {
  std::vector<std::string> lines{""};
  const std::string bytes = ReadBytes(FixturePath("SFDOORS.DAT"));
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(bytes.substr(start, end - start));
  return lines;
}

class ScratchBoard {
 public:
  ScratchBoard() {
    char pattern[] = "/tmp/tollmark_validation_XXXXXX";
    dir_ = mkdtemp(pattern);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  ~ScratchBoard() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(dir_, ignored);
  }
  ScratchBoard(const ScratchBoard&) = delete;
  ScratchBoard& operator=(const ScratchBoard&) = delete;

  const std::filesystem::path& Dir() const { return dir_; }
  void Write(const std::string& name, const std::string& bytes) const { WriteBytes(dir_ / name, bytes); }
  std::string Read(const std::string& name) const { return ReadBytes(dir_ / name); }
  bool Has(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
  void CopyFixture(const std::string& name, const std::string& as = "") const {
    std::filesystem::copy_file(FixturePath(name), dir_ / (as.empty() ? name : as),
                               std::filesystem::copy_options::overwrite_existing);
  }
  // The entries of the directory, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path dir_;
  std::filesystem::path previous_;
};

// The fixture board: configuration, phone database and door information
// file; display files only when a test adds them.
inline void StockBoard(const ScratchBoard& board) {
  board.CopyFixture("TMARK.CFG");
  board.CopyFixture("PHONE.DAT");
  board.CopyFixture("SFDOORS.DAT");
}

// A signed-on caller as DoorStart leaves the session: a local session by
// default, or a remote caller at `baudRate` on COM1 of the fake line.
inline void SignOn(door::ValidationContext& door, int32_t baudRate = 0,
                   const std::string& callerName = "JOHN DOE") {
  host::TextScreen& screen = door.host.Screen();
  door::DoorSession& session = door.session;
  session.CallerName = callerName;
  const size_t blank = callerName.find(' ');
  session.FirstName = blank == std::string::npos ? callerName : callerName.substr(0, blank);
  session.BaudRate = baudRate;
  door.runtime.Parameters = {"TMARK.CFG"};
  screen.SetAttribute(0x07);
  screen.ClearWindow();
  screen.SetWindow(1, 1, 80, 23);
  if (baudRate != 0) {
    session.ComPort = 1;
    door::PortOpen(door, 1);
  }
}

// The fake host with hooks that look at the screen when the door pauses and
// when it takes a local key.
class RecordingHost : public testing_support::FakeHost {
 public:
  std::function<void(uint32_t milliseconds)> onDelay;
  std::function<void()> onReadKey;
  void Delay(uint32_t milliseconds) override {
    if (onDelay) onDelay(milliseconds);
    FakeHost::Delay(milliseconds);
  }
  uint8_t ReadKey() override {
    if (onReadKey) onReadKey();
    return FakeHost::ReadKey();
  }
};

using testing_support::ExitCodeOf;

}  // namespace validation_testing
