/*
 * Runs a caller's visit from the clean-up of leftovers to the closing decision. DoorMain takes the
 * steps in a fixed order: the terminal is settled before anything is shown, and CheckEligibility
 * leaves its answer in door.eligibility, which MainMenu reads. MainMenu comes back only after Q,
 * so what follows it in DoorMain is the quit path; a refusal or a validation ends the program
 * further down.
 */
#include "door/validation/door_program.h"

#include "door/runtime/ansi_detection.h"
#include "door/runtime/charset_probe.h"
#include "door/runtime/door_input.h"
#include "door/runtime/door_output.h"
#include "door/validation/decision.h"
#include "door/validation/door_info_file.h"
#include "door/validation/door_phone_database.h"
#include "door/validation/moduser_file.h"
#include "door/validation/refusal.h"
#include "door/validation/screen_pieces.h"
#include "door/validation/validation.h"
#include "door/validation/validation_context.h"
#include "door/validation/validation_log.h"
#include "host/host.h"
#include "host/program_exit.h"
#include "shared/phone_database.h"
#include "shared/phone_number_form.h"

namespace door {

namespace {

constexpr char kIntroFile[] = "Intro.Dat";

// What earlier runs killed during a replacement left in the current
// directory and, where the door writes there, in the drop-file directory.
void RemoveLeftoverTemporaries(ValidationContext& door) {
  std::vector<std::string> names = DoorInfoFileNames();
  names.push_back(kModuserFileName);
  host::FileSystem& files = door.host.Files();
  files.RemoveLeftoverTemporaries("", names);
  if (door.options.doorSys || door.options.moduser || !door.options.dropDirectory.empty())
    files.RemoveLeftoverTemporaries(door.session.DropPath, names);
}

// Returns only with AnsiMode set. When the second probe fails too, the caller reads the notice and
// the door ends with exit code 255.
void AnsiCheck(DoorContext& door) {
  DoorClearScreen(door);
  DoorSetColor(door, 15, 0);
  DoorWriteLn(door, "Please Wait While We Check For ANSI Terminal");
  DoorDetectAnsi(door);  // the first answer is not trusted
  if (DoorDetectAnsi(door)) {
    door.session.AnsiMode = true;
    return;
  }
  DoorClearScreen(door);
  DoorWriteLn(door, "");
  DoorWriteLn(door, "You Must Have ANSI Terminal Emulation Enabled To Use This Door, Properly");
  DoorWriteLn(door, "Configure Your Communications Software And Call Back!");
  PressEnterPrompt(door);
  host::EndProgram(255, "the caller's terminal has no ANSI");
}

void WriteAt(DoorContext& door, int16_t column, int16_t row, int16_t foreground, const char* text) {
  DoorGotoXY(door, column, row);
  DoorSetColor(door, foreground, 0);
  DoorWrite(door, text);
}

void DrawMenu(DoorContext& door) {
  WriteAt(door, 24, 8, 14, "[");
  WriteAt(door, 26, 8, 14, "]");
  WriteAt(door, 24, 10, 14, "[");
  WriteAt(door, 26, 10, 14, "]");
  WriteAt(door, 25, 8, 9, "B");
  WriteAt(door, 25, 10, 9, "Q");
  WriteAt(door, 28, 8, 12, "Begin Validation?");
  WriteAt(door, 28, 10, 12, "Quit To The BBS (Do Not Validate!)");
  // The brackets take columns 24 to 26, which leaves the cursor at 27, so the question continues
  // on the same row. The blank between them, column 25, is where MainMenu reads the key.
  WriteAt(door, 24, 12, 14, "[ ]");
  DoorSetColor(door, 15, 0);
  DoorWrite(door, " What Is Your Preference ");
  DoorSetColor(door, 9, 0);
  DoorWrite(door, door.session.FirstName);
  DoorSetColor(door, 15, 0);
  DoorWrite(door, " ?");
}

}  // namespace

void DoorMain(ValidationContext& door) {
  RemoveLeftoverTemporaries(door);
  door.session.ProgramName = kProgramName;
  if (!door.session.AnsiMode) AnsiCheck(door);
  // With --charset=auto: the terminal answers cursor requests by now.
  DoorSettleCallerCharset(door);
  ShowIntro(door);
  CheckEligibility(door);
  MainMenu(door);
  DoorClearScreen(door);
  TellDecision(door, Outcome::kQuit, nullptr);
  host::EndProgram(0);
}

void ShowIntro(DoorContext& door) { ShowFilePage(door, kIntroFile); }

void CheckEligibility(ValidationContext& door) {
  Eligibility& eligibility = door.eligibility;
  // Cleared first because the early return for a missing number sets NumberMissing alone; flags of
  // an earlier check must not survive it.
  eligibility = Eligibility{};
  FindDoorInfoFile(door);
  ReadDoorInfoFile(door);
  shared::PhoneDatabase database(door.host.Files());
  if (database.Open(shared::PhoneDatabaseMode::kDoor) != host::kDosOk) PhoneDatabaseMissing(door);
  // Tested before the lookup, so a blank number is not searched for. The database is opened before
  // this test, so a file that will not open ends the door even for a caller without a number.
  if (NumberSaysNothing(PhoneNumberLine(door))) {
    eligibility.NumberMissing = true;
    if (const host::DosError closed = database.Close()) host::FatalFileError(closed);
    return;
  }
  // Looked up in the form it is stored in when it is added. A claim left
  // unfinished is not a number in use: its caller's next validation takes
  // it over.
  const host::Result<std::optional<int16_t>> found =
      database.FindNumberInUse(shared::PhoneRecordForm(PhoneNumberLine(door)));
  // Two answers are nested here: a failed Result is a file error and fatal, while an empty
  // optional inside a good one means no record has the number in use, which makes the caller
  // eligible.
  if (!found) host::FatalFileError(found.error());
  eligibility.NumberFound = found->has_value();
  eligibility.Eligible = !eligibility.NumberFound;
  if (const host::DosError closed = database.Close()) host::FatalFileError(closed);
}

void MainMenu(ValidationContext& door) {
  MenuHeading(door);
  // Does not return, so the menu is drawn for eligible callers only. The answer is not final:
  // RunValidation claims the number later and refuses the caller there if someone else has taken
  // it meanwhile.
  if (!door.eligibility.Eligible) RefuseValidation(door);

  DrawMenu(door);
  uint8_t key = 0;
  do {
    // Set again before each read, so the accepted key is written between the brackets however many
    // others were pressed.
    DoorGotoXY(door, 25, 12);
    key = ReadUpperCaseKey(door);
  } while (key != 'B' && key != 'Q');
  DoorWrite(door, std::string(1, static_cast<char>(key)));
  if (key == 'B') RunValidation(door);
}

}  // namespace door
