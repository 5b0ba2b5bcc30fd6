#pragma once
// What the validation door's unit tests share: the fixture board as the
// current directory while a test runs, and a caller signed on to a fresh
// door.

#include <string>
#include <vector>

#include "door/runtime/serial_port.h"
#include "door/validation/validation_context.h"
#include "support/dos_lines.h"
#include "support/exit_code.h"
#include "support/fake_host.h"
#include "support/phone_records.h"
#include "support/scratch_directory.h"
#include "support/watched_host.h"

namespace validation_testing {

using testing_support::DosLines;
using testing_support::ExitCodeOf;
using testing_support::PhoneRecord;
using testing_support::PhoneRecords;
using testing_support::ReadFileBytes;
using testing_support::ScratchDirectory;
using testing_support::WatchedHost;
using testing_support::WriteFileBytes;

inline std::string FixturePath(const std::string& name) {
  return std::string(TOLLMARK_FIXTURES) + "/validation/" + name;
}

// The fixture's door information file as its 39 lines (index 0 unused).
inline std::vector<std::string> FixtureDoorInfoLines() {
  std::vector<std::string> lines{""};
  const std::string bytes = ReadFileBytes(FixturePath("SFDOORS.DAT"));
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(bytes.substr(start, end - start));
  return lines;
}

// A file of the validation fixtures copied into the board, as `as` when given.
inline void CopyFixture(const ScratchDirectory& board, const std::string& name,
                        const std::string& as = "") {
  board.CopyIn(FixturePath(name), as);
}

// The fixture board: configuration, phone database and door information
// file; display files only when a test adds them.
inline void StockBoard(const ScratchDirectory& board) {
  CopyFixture(board, "TMARK.CFG");
  CopyFixture(board, "PHONE.DAT");
  CopyFixture(board, "SFDOORS.DAT");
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

}  // namespace validation_testing
