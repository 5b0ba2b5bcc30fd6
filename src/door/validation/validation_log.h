#pragma once
// "TMARK.LOG": one line for each caller validated and each caller refused
// because the number was in use. Lines are only ever added at the end.

#include <cstdint>
#include <memory>
#include <string>

#include "host/clock.h"
#include "host/file_system.h"

namespace door {

struct DoorContext;

inline constexpr char kValidationLogName[] = "TMARK.LOG";

// The date as MM-DD-YY.
std::string DateStampOf(const host::CalendarDate& date);
// Today's date, read afresh at each call.
std::string DateStamp(DoorContext& door);

// The lines as written, CR LF included.
std::string ValidatedLogLine(const std::string& date, const std::string& callerName,
                             const std::string& newSecurityLevel);
// With a reason (a validation taken back), the reason and a blank after
// "Validated=No ".
std::string NotValidatedLogLine(const std::string& date, const std::string& callerName,
                                const std::string& reason = {});

// The log opened for one line, before the line is known: a log that cannot
// be opened (read-only, or absent where no file can be made) is found before
// anything else is written. The line goes in under the log's lock, which is
// kept until Close, so that it can be taken back whole meanwhile.
class ValidationLogFile {
 public:
  static host::Result<ValidationLogFile> Open(host::FileSystem& files);

  // The log's lock, waited for through `wait`: kDosLockViolation when the
  // wait was given up.
  host::DosError Lock(const host::LockWait& wait);
  // Under the lock (taken first if need be). A line that the disk could
  // not take whole is taken back at once.
  host::DosError Append(const std::string& line, const host::LockWait& wait);
  // Cuts the log back to what it held before Append.
  host::DosError TakeBack();
  host::DosError Close();

 private:
  std::unique_ptr<host::File> file_;
  bool locked_ = false;
  int64_t end_ = -1;  // the log's size before the line; -1 before Append
};

// Append a line for the session's caller, waiting for the log's lock as
// the door waits; a failure (the wait given up included) is a fatal file
// error.
void LogValidated(DoorContext& door, const std::string& newSecurityLevel);
void LogNotValidated(DoorContext& door, const std::string& reason = {});

}  // namespace door
