// The 128-byte PCBOARD.SYS about the call, and the caller's own 400-byte
// record of the board's user file USERS.

#include "door/runtime/pcboard_drop_file.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/runtime/door_context.h"
#include "door/runtime/drop_file_lines.h"
#include "shared/dos_text.h"

namespace door {

namespace {

constexpr size_t kPcboardSysSize = 128;
constexpr size_t kUserRecordSize = 400;

// Offsets in PCBOARD.SYS.
constexpr size_t kGraphicsMode = 11;
constexpr size_t kConnectRate = 18;
constexpr size_t kConnectRateWidth = 5;
constexpr size_t kUserRecordNumber = 23;
constexpr size_t kCallerName = 84;
constexpr size_t kCallerNameWidth = 25;
constexpr size_t kMinutesLeft = 109;
constexpr size_t kComPortDigit = 125;
// Offset in a USERS record.
constexpr size_t kSecurityLevel = 107;

using PcboardSysRecord = std::array<uint8_t, kPcboardSysSize>;
using PcboardUserRecord = std::array<uint8_t, kUserRecordSize>;

int16_t Int16At(const PcboardSysRecord& record, size_t offset) {
  return static_cast<int16_t>(static_cast<uint16_t>(record[offset] | (record[offset + 1] << 8)));
}

// A character field without its padding: blanks, and the NULs some PCBoard
// writers pad with instead, at both ends.
std::string FieldAt(const PcboardSysRecord& record, size_t offset, size_t width) {
  const std::string_view field(reinterpret_cast<const char*>(record.data()) + offset, width);
  const size_t first = field.find_first_not_of(std::string_view(" \0", 2));
  if (first == std::string_view::npos) return {};
  const size_t last = field.find_last_not_of(std::string_view(" \0", 2));
  return std::string(field.substr(first, last - first + 1));
}

// Reads one whole record of `size` bytes at `offset` and closes the file;
// false when any step failed, a short record included.
bool ReadRecordAndClose(host::File& file, int64_t offset, uint8_t* record, size_t size) {
  bool ok = offset >= 0 && file.Seek(offset) == host::kDosOk;
  if (ok) ok = file.Read(record, size).value_or(0) == size;
  const bool closed = file.Close() == host::kDosOk;
  return ok && closed;
}

}  // namespace

void ReadPcboard(DoorContext& door) {
  DoorSession& session = door.session;
  // Both are opened before either is read: a missing USERS shows even when
  // PCBOARD.SYS is fine.
  std::unique_ptr<host::File> pcboardSys = OpenDropFile(door, "pcboard.sys", "PCBOARD.SYS not found!");
  std::unique_ptr<host::File> users = OpenDropFile(door, "users", "USERS not found!");

  PcboardSysRecord call{};
  if (!ReadRecordAndClose(*pcboardSys, 0, call.data(), call.size()))
    DropFileError(door, kReadLead, "PCBOARD.SYS!");

  PcboardUserRecord user{};
  const int64_t recordNumber = Int16At(call, kUserRecordNumber);
  if (!ReadRecordAndClose(*users, (recordNumber - 1) * static_cast<int64_t>(kUserRecordSize),
                          user.data(), user.size()))
    DropFileError(door, kReadLead, "USERS!");

  session.ComPort = static_cast<int16_t>(call[kComPortDigit] - '0');
  session.BaudRate =
      shared::ParseWholeNumber(FieldAt(call, kConnectRate, kConnectRateWidth)).value_or(0);
  session.CallerName = FieldAt(call, kCallerName, kCallerNameWidth);
  session.AnsiMode = call[kGraphicsMode] == 'Y';
  session.SecurityLevel = user[kSecurityLevel];
  session.TimeLimit = Int16At(call, kMinutesLeft);
  session.UserNumber = std::to_string(recordNumber);
  session.DropFile = session.DropPath + "pcboard.sys";
}

}  // namespace door
