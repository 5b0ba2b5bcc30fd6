#pragma once
// The caller who may not be validated automatically: the not-eligible line
// under the menu's heading and, for a number in use, the screen that says
// why and the log line of the refusal.

namespace door {

struct ValidationContext;

// From the not-eligible line on; always ends the program (exit code 0).
[[noreturn]] void RefuseValidation(ValidationContext& door);
// The number-in-use screen, then the refusal's log line.
void ShowNumberInUse(ValidationContext& door);

}  // namespace door
