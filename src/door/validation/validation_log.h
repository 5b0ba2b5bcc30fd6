#pragma once
// "TMARK.LOG": one line for each caller validated and each caller refused
// because the number was in use. Lines are only ever added at the end.

#include <string>

#include "host/clock.h"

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
std::string NotValidatedLogLine(const std::string& date, const std::string& callerName);

// Append a line for the session's caller; a failure is a fatal file error.
void LogValidated(DoorContext& door, const std::string& newSecurityLevel);
void LogNotValidated(DoorContext& door);

}  // namespace door
