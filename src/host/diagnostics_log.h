#pragma once
// The place the sysop names for the lines meant for the sysop (start-up
// errors, the trace of each call, what the sysop's own command wrote): a
// file, appended to, or the system log. Under a BBS the door's standard
// error often reaches nobody.

#include <memory>
#include <string>

#include "host/dos_error.h"

namespace host {

// The system log, ident "tmark", facility user.
void WriteToSystemLog(const std::string& line);

class DiagnosticsLog {
 public:
  virtual ~DiagnosticsLog() = default;
  // One line, UTF-8, without its line end.
  virtual void Write(const std::string& line) = 0;
};

// `target`: kSystemLogTarget, or the path of a file. A file is opened for
// appending without following a symbolic link, and only when it is a
// regular file; one that is not there is made (0640 before the umask).
// The error says why, for the sysop.
inline constexpr char kSystemLogTarget[] = "syslog";
Result<std::unique_ptr<DiagnosticsLog>, std::string> OpenDiagnosticsLog(const std::string& target);

// Whether a file could be opened so, found out without making it or
// writing to it: empty when it could, else why not.
std::string DiagnosticsFileProblem(const std::string& path);

}  // namespace host
