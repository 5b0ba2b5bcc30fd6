#pragma once
// The validation door's own program, run after DoorStart: the ANSI check,
// the introduction, the eligibility check and the main menu.

#include <string>

namespace door {

inline constexpr char kProgramName[] = "Tmark v1.0";

struct Eligibility {
  bool NumberFound = false;  // the caller's number is in the phone database
  bool Eligible = false;     // the caller may be validated automatically
};

Eligibility& CallerEligibility();
// Puts the validation door's own state back to its start (for the tests).
void ResetValidationState();

// Always ends the program.
[[noreturn]] void DoorMain();
void ShowIntro();
void CheckEligibility();
// Returns only when the caller chose to quit.
void MainMenu();
void ShowNumberInUse();
// "PHONE.DAT" cannot be opened: a local message, exit code 255.
[[noreturn]] void PhoneDatabaseMissing();

// The number as the phone database stores it: its first 12 characters.
std::string StoredPhoneNumber(const std::string& number);

}  // namespace door
