#pragma once
// The validation of an eligible caller: the rules, the upgrade through the
// door information file, the phone number, the log and the closing file.

#include <cstdint>
#include <string>

namespace door {

struct DoorContext;
struct ValidationContext;

struct ValidationSettings {
  std::string NewSecurityLevel;  // configuration line 6, as stored
  std::string AddedMinutesText;  // configuration line 7, as stored
};

// The minutes granted, as the 16-bit seconds written into the door
// information file; 0 to 1,092 minutes, outside that range held at its ends.
uint16_t AddedSeconds(const std::string& addedMinutesText);

// Always ends the program.
[[noreturn]] void RunValidation(ValidationContext& door);
// Returns when the caller agreed or there are no rules; ends the program
// after hanging up on a refusal.
void ShowRules(ValidationContext& door);
void CountdownPause(DoorContext& door);
// Reads the configuration file named on the command line again; a failure
// is a fatal file error.
ValidationSettings ReadValidationSettings(DoorContext& door);
void ShowValidFile(DoorContext& door);

}  // namespace door
