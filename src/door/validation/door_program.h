#pragma once
// The validation door's own program, run after DoorStart: the ANSI check,
// the introduction, the eligibility check and the main menu.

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

}  // namespace door
