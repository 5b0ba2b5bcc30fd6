/*
 * Keeps the validation log: one line for each validated or refused caller, appended under a lock.
 * The line builders only make text from a date, a name and a level; LogValidated and
 * LogNotValidated supply today's date and the session's caller, then pass the result to
 * AppendLogLine. A file error there is fatal.
 */
#include "door/validation/validation_log.h"

#include <cstdio>

#include "door/runtime/door_context.h"
#include "door/validation/without_control_characters.h"
#include "host/host.h"
#include "host/program_exit.h"

namespace door {

namespace {

std::string LogLineHead(const std::string& date, const std::string& callerName) {
  // Control characters are removed because a line break in the name would split the entry in two.
  return "\xFE " + date + " " + WithoutControlCharacters(callerName) + " ";
}

// Opens (creating it when missing), appends under an exclusive lock so that
// lines of several nodes never interleave, and closes. A line that could
// not be written whole (a full disk) is taken back: the log holds whole
// lines only.
void AppendLogLine(host::FileSystem& files, const std::string& line) {
  host::Result<std::unique_ptr<host::File>> opened =
      files.Open(kValidationLogName, host::OpenMode::kAppend);
  if (!opened) host::FatalFileError(opened.error());
  host::File& log = **opened;
  host::DosError status = log.LockExclusive();
  if (status == host::kDosOk) {
    // The size is taken under the lock, so it marks where this line begins and the Truncate below
    // removes nothing that another node wrote.
    const host::Result<int64_t> end = log.Size();
    status = end.error();
    if (end) {
      status = log.Write(line.data(), line.size());
      // The result of Truncate is dropped on purpose: status keeps the write's error, which is the
      // one reported.
      if (status != host::kDosOk) (void)log.Truncate(*end);
    }
  }
  // Skipped after a failure, so that a good Unlock cannot overwrite the earlier error.
  if (status == host::kDosOk) status = log.Unlock();
  if (status != host::kDosOk) host::FatalFileError(status);
  status = log.Close();
  if (status != host::kDosOk) host::FatalFileError(status);
}

}  // namespace

std::string DateStampOf(const host::CalendarDate& date) {
  char text[16];
  // Each part is reduced to two digits, so the text takes 8 characters and its end mark: 7 March
  // 2024 gives "03-07-24".
  std::snprintf(text, sizeof text, "%02u-%02u-%02u", static_cast<unsigned>(date.month % 100),
                static_cast<unsigned>(date.day % 100), static_cast<unsigned>(date.year % 100));
  return text;
}

std::string DateStamp(DoorContext& door) { return DateStampOf(door.host.Today()); }

std::string ValidatedLogLine(const std::string& date, const std::string& callerName,
                             const std::string& newSecurityLevel) {
  // The line brings its own CR LF, since AppendLogLine writes the bytes as given and adds no line
  // end.
  return LogLineHead(date, callerName) + "Validated=Yes " + "NewSec=" +
         WithoutControlCharacters(newSecurityLevel) + " \r\n";
}

std::string NotValidatedLogLine(const std::string& date, const std::string& callerName) {
  return LogLineHead(date, callerName) + "Validated=No \r\n";
}

void LogValidated(DoorContext& door, const std::string& newSecurityLevel) {
  AppendLogLine(door.host.Files(), ValidatedLogLine(DateStamp(door), door.session.CallerName, newSecurityLevel));
}

void LogNotValidated(DoorContext& door) {
  AppendLogLine(door.host.Files(), NotValidatedLogLine(DateStamp(door), door.session.CallerName));
}

}  // namespace door
