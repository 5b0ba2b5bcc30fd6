#pragma once
// The validation door's own program, run after DoorStart: the ANSI check,
// the introduction, the eligibility check and the main menu.

#include <string>

namespace door {

struct DoorContext;
struct ValidationContext;

inline constexpr char kProgramName[] = "Tmark v1.0";

// Always ends the program.
[[noreturn]] void DoorMain(ValidationContext& door);
void ShowIntro(DoorContext& door);
void CheckEligibility(ValidationContext& door);
// Returns only when the caller chose to quit.
void MainMenu(ValidationContext& door);
void ShowNumberInUse(ValidationContext& door);
// "PHONE.DAT" cannot be opened: a local message, exit code 255.
[[noreturn]] void PhoneDatabaseMissing(DoorContext& door);

// The number as the phone database stores it: its first 12 characters.
std::string StoredPhoneNumber(const std::string& number);

}  // namespace door
