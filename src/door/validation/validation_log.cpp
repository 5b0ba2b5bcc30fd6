/*
 * Builds the lines of TMARK.LOG and adds them to the file under its lock. LogValidated and
 * LogNotValidated open, write and close in one go and end the program on an error. A
 * ValidationLogFile used directly hands each error back instead, and its last line can still be
 * cut off again. Open comes first, Append takes the lock if Lock has not, and Close lets it go, so
 * TakeBack has an effect only between Append and Close.
 */
#include "door/validation/validation_log.h"

#include <cstdio>

#include "door/runtime/door_context.h"
#include "door/runtime/lock_wait.h"
#include "door/validation/without_control_characters.h"
#include "host/host.h"
#include "host/program_exit.h"

namespace door {

namespace {

std::string LogLineHead(const std::string& date, const std::string& callerName) {
  return "\xFE " + date + " " + WithoutControlCharacters(callerName) + " ";
}

// Opens, appends and closes; a failure is a fatal file error.
void AppendLogLine(DoorContext& door, const std::string& line) {
  host::Result<ValidationLogFile> log = ValidationLogFile::Open(door.host.Files());
  if (!log) host::FatalFileError(log.error());
  host::DosError status = log->Append(line, DoorLockWait(door));
  // Closed even after a failed append, so the lock is let go before the program ends; the append's
  // error is the one reported.
  const host::DosError closed = log->Close();
  if (status == host::kDosOk) status = closed;
  if (status != host::kDosOk) host::FatalFileError(status);
}

}  // namespace

std::string DateStampOf(const host::CalendarDate& date) {
  char text[16];
  // 5 March 2024 gives 03-05-24: eight characters and the closing zero, well within the 16 bytes.
  std::snprintf(text, sizeof text, "%02u-%02u-%02u", static_cast<unsigned>(date.month % 100),
                static_cast<unsigned>(date.day % 100), static_cast<unsigned>(date.year % 100));
  return text;
}

std::string DateStamp(DoorContext& door) { return DateStampOf(door.host.Today()); }

std::string ValidatedLogLine(const std::string& date, const std::string& callerName,
                             const std::string& newSecurityLevel) {
  return LogLineHead(date, callerName) + "Validated=Yes " + "NewSec=" +
         WithoutControlCharacters(newSecurityLevel) + " \r\n";
}

std::string NotValidatedLogLine(const std::string& date, const std::string& callerName,
                                const std::string& reason) {
  // An empty reason adds no blank of its own, so the line does not end in two.
  const std::string why = reason.empty() ? std::string() : WithoutControlCharacters(reason) + " ";
  return LogLineHead(date, callerName) + "Validated=No " + why + "\r\n";
}

host::Result<ValidationLogFile> ValidationLogFile::Open(host::FileSystem& files) {
  host::Result<std::unique_ptr<host::File>> opened =
      files.Open(kValidationLogName, host::OpenMode::kAppend);
  if (!opened) return opened.error();
  ValidationLogFile log;
  log.file_ = std::move(*opened);
  return log;
}

host::DosError ValidationLogFile::Lock(const host::LockWait& wait) {
  if (!file_) return host::kDosInvalidHandle;
  // Lets Append follow an explicit Lock without asking for the same lock twice.
  if (locked_) return host::kDosOk;
  if (host::DosError error = host::LockWaiting(*file_, wait)) return error;
  locked_ = true;
  return host::kDosOk;
}

host::DosError ValidationLogFile::Append(const std::string& line, const host::LockWait& wait) {
  if (host::DosError error = Lock(wait)) return error;
  // Measured only under the lock: before it, another program's line could still move the end.
  const host::Result<int64_t> end = file_->Size();
  if (!end) return end.error();
  if (host::DosError error = file_->Write(line.data(), line.size())) {
    (void)file_->Truncate(*end);  // the failure reported is the write's
    return error;
  }
  // Set only after a whole write. A second Append moves it on, so only the last line can be taken
  // back.
  end_ = *end;
  return host::kDosOk;
}

host::DosError ValidationLogFile::TakeBack() {
  // Without the lock, another program may have added lines since, and the cut would remove them
  // too.
  if (!file_ || !locked_ || end_ < 0) return host::kDosOk;
  const host::DosError error = file_->Truncate(end_);
  // Cleared only on success: a failed cut can be tried again, and a repeated call does nothing.
  if (error == host::kDosOk) end_ = -1;
  return error;
}

host::DosError ValidationLogFile::Close() {
  if (!file_) return host::kDosOk;
  host::DosError status = locked_ ? file_->Unlock() : host::kDosOk;
  locked_ = false;
  // Runs even when the unlock failed; the first error is returned, and a second Close finds no
  // file and gives kDosOk.
  const host::DosError closed = file_->Close();
  file_.reset();
  return status != host::kDosOk ? status : closed;
}

void LogValidated(DoorContext& door, const std::string& newSecurityLevel) {
  AppendLogLine(door, ValidatedLogLine(DateStamp(door), door.session.CallerName, newSecurityLevel));
}

void LogNotValidated(DoorContext& door, const std::string& reason) {
  AppendLogLine(door, NotValidatedLogLine(DateStamp(door), door.session.CallerName, reason));
}

}  // namespace door
