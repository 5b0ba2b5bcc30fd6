#pragma once
// The door's decision about the caller, told to the sysop: one line in the
// trace of a door without a screen, and with --on-result the sysop's own
// command, run with the outcome in its environment and never in its text,
// so that a name or a number from the BBS cannot become part of a command.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace door {

struct ValidationContext;

enum class Outcome {
  kValidated,  // the upgrade is done and the number registered
  kInUse,      // the number is another caller's: no automatic validation
  kQuit,       // the caller quit at the menu
  kRefused,    // the caller refused the rules and was hung up on
  kNoNumber,   // the BBS gave no phone number: not eligible, nothing written
};

// What a validation gave the caller.
struct Upgrade {
  std::string newSecurityLevel;  // configuration line 6, as written
  int32_t addedMinutes = 0;
};

inline constexpr uint32_t kResultCommandLimitMilliseconds = 30000;

// The trace line, then --on-result's command; a command that fails or
// outlasts its limit is reported to the sysop only. `upgrade` for a
// validation, null otherwise.
void TellDecision(ValidationContext& door, Outcome outcome, const Upgrade* upgrade);
// The two halves of TellDecision. The command's failure is reported to the
// sysop, and returned as how it failed (empty: it succeeded, or there is no
// command).
void TraceDecision(ValidationContext& door, Outcome outcome, const Upgrade* upgrade);
std::string HandBackDecision(ValidationContext& door, Outcome outcome, const Upgrade* upgrade);
// A validation that was not made after all, for the sysop: the trace line
// with the reason, on the local screen and in the trace.
void TraceNotValidated(ValidationContext& door, const std::string& reason);

// The trace line of an end the runtime decided ("carrier lost"), naming
// the caller and the node once the drop file has been read.
std::string TraceOfEnd(const ValidationContext& door, const std::string& why);

// The command's environment: TMARK_OUTCOME, TMARK_CALLER, TMARK_PHONE,
// TMARK_OLD_LEVEL, TMARK_NEW_LEVEL, TMARK_ADDED_MINUTES, TMARK_NODE,
// TMARK_USER_NUMBER, TMARK_DROP_FILE (UTF-8; empty where unknown).
std::vector<std::pair<std::string, std::string>> DecisionEnvironment(const ValidationContext& door,
                                                                     Outcome outcome,
                                                                     const Upgrade* upgrade);

}  // namespace door
