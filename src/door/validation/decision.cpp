/*
 * Reports how a call was decided: a trace line for the sysop and, when onResult is set, a run of
 * that command with the outcome in its environment. TellDecision does both and drops the command's
 * result; code that must act on a failed command calls TraceDecision and HandBackDecision itself
 * and looks at the returned text. The texts are built from the session and the door information in
 * ValidationContext at the moment of the call, so both must still hold the caller's data then.
 */
#include "door/validation/decision.h"

#include "door/validation/door_info_file.h"
#include "door/validation/door_phone_database.h"
#include "door/validation/validation_context.h"
#include "door/validation/without_control_characters.h"
#include "host/cp437.h"
#include "host/file_system.h"
#include "host/host.h"
#include "host/program_exit.h"
#include "host/shell_command.h"

namespace door {

namespace {

// These words are the values of TMARK_OUTCOME listed in the usage text, so the sysop's commands
// depend on them. The switch has no default, which lets a compiler warn when an outcome is added
// without a name.
const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kValidated: return "validated";
    case Outcome::kInUse: return "in-use";
    case Outcome::kQuit: return "quit";
    case Outcome::kRefused: return "refused";
    case Outcome::kNoNumber: return "no-number";
  }
  return "";
}

// The node as the sysop named it, else as the drop file did.
std::string NodeOf(const ValidationContext& door) {
  // A node of 0 in the options means that --node was not given.
  return door.options.node != 0 ? std::to_string(door.options.node) : door.session.Node;
}

// Who the line is about: the caller's name, the number once the door
// information file has been read, and the node. Texts from the BBS lose
// their control characters: the line goes to a terminal, a file or the
// system log.
std::string CallerInTrace(const ValidationContext& door) {
  std::string caller = WithoutControlCharacters(door.session.CallerName);
  // The file name is tested first so that PhoneNumberLine is not asked before a door information
  // file is known.
  if (!door.doorInfo.FileName.empty() && !NumberSaysNothing(PhoneNumberLine(door)))
    caller += ", phone " + WithoutControlCharacters(PhoneNumberLine(door));
  if (const std::string node = NodeOf(door); !node.empty()) caller += ", node " + node;
  return caller;
}

// `upgrade` must not be null for kValidated, where it is dereferenced; the other outcomes do not
// touch it.
std::string TraceLine(const ValidationContext& door, Outcome outcome, const Upgrade* upgrade) {
  const std::string caller = CallerInTrace(door);
  switch (outcome) {
    case Outcome::kValidated:
      return "tmark: validated " + caller + ": new level " +
             WithoutControlCharacters(upgrade->newSecurityLevel) + ", " +
             std::to_string(upgrade->addedMinutes) + " minutes added";
    case Outcome::kInUse: return "tmark: not validated, number in use: " + caller;
    case Outcome::kQuit: return "tmark: quit at the menu: " + caller;
    case Outcome::kRefused: return "tmark: rules refused: " + caller;
    case Outcome::kNoNumber: return "tmark: not eligible, no phone number: " + caller;
  }
  return "";
}

// How the command ended, when that was not a success.
std::string Failure(const host::ShellCommandResult& result) {
  using Ending = host::ShellCommandResult::Ending;
  // `code` has two meanings: the exit status after kExited, the signal number after kSignalled.
  switch (result.ending) {
    case Ending::kExited: return "exited with code " + std::to_string(result.code);
    case Ending::kSignalled: return "was ended by signal " + std::to_string(result.code);
    case Ending::kTimedOut:
      return "did not end within " + std::to_string(kResultCommandLimitMilliseconds / 1000) +
             " seconds and was stopped";
    case Ending::kNotStarted: return "could not be started: " + result.reason;
  }
  return "";
}

}  // namespace

std::vector<std::pair<std::string, std::string>> DecisionEnvironment(const ValidationContext& door,
                                                                     Outcome outcome,
                                                                     const Upgrade* upgrade) {
  const DoorSession& session = door.session;
  // After a local log-on no drop file was read; the variable is then empty and no path is
  // resolved.
  const std::string dropFile =
      session.DropFile.empty() ? std::string()
                               : host::LinuxPath(door.host.Files(), session.DropFile);
  // Without a validation the new level and the minutes are still in the environment, but empty, so
  // a command can test them for every outcome.
  const bool validated = outcome == Outcome::kValidated && upgrade != nullptr;
  return {
      {"TMARK_OUTCOME", OutcomeName(outcome)},
      {"TMARK_CALLER", host::Cp437ToUtf8(session.CallerName)},
      {"TMARK_PHONE", host::Cp437ToUtf8(PhoneNumberLine(door))},
      {"TMARK_OLD_LEVEL", std::to_string(session.SecurityLevel)},
      {"TMARK_NEW_LEVEL", validated ? host::Cp437ToUtf8(upgrade->newSecurityLevel) : ""},
      {"TMARK_ADDED_MINUTES", validated ? std::to_string(upgrade->addedMinutes) : ""},
      {"TMARK_NODE", NodeOf(door)},
      {"TMARK_USER_NUMBER", host::Cp437ToUtf8(session.UserNumber)},
      {"TMARK_DROP_FILE", dropFile},
  };
}

// For example "carrier lost" becomes "carrier lost: JANE DOE, node 2".
std::string TraceOfEnd(const ValidationContext& door, const std::string& why) {
  if (door.session.CallerName.empty()) return why;  // before the drop file was read
  return why + ": " + CallerInTrace(door);
}

void TellDecision(ValidationContext& door, Outcome outcome, const Upgrade* upgrade) {
  // The trace comes first, so the decision is on record before a command that may run to its
  // limit.
  TraceDecision(door, outcome, upgrade);
  (void)HandBackDecision(door, outcome, upgrade);
}

void TraceDecision(ValidationContext& door, Outcome outcome, const Upgrade* upgrade) {
  door.host.ConsoleNotice(TraceLine(door, outcome, upgrade));
}

void TraceNotValidated(ValidationContext& door, const std::string& reason) {
  host::ShowEndNotice(door.host, "tmark: not validated, " + reason + ": " + CallerInTrace(door));
}

std::string HandBackDecision(ValidationContext& door, Outcome outcome, const Upgrade* upgrade) {
  // No command counts as success, so a validation is not taken back for want of one.
  if (door.options.onResult.empty()) return {};

  host::ShellCommand command;
  command.command = door.options.onResult;
  command.environment = DecisionEnvironment(door, outcome, upgrade);
  command.limitMilliseconds = kResultCommandLimitMilliseconds;
  // Holds `door` by reference, which is valid because the command is run and finished within this
  // function.
  command.outputLine = [&door](const std::string& line) { door.host.SysopLine(line); };
  const host::ShellCommandResult result = door.host.RunSysopCommand(command);
  if (result.Succeeded()) return {};
  const std::string failure = Failure(result);
  // The sysop also sees the command's text; the returned reason leaves it out.
  door.host.SysopLine("tmark: the --on-result command " + failure + ": " + command.command);
  return failure;
}

}  // namespace door
