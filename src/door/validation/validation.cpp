#include "door/validation/validation.h"

#include "door/runtime/door_input.h"
#include "door/runtime/door_output.h"
#include "door/runtime/file_display.h"
#include "door/runtime/hang_up.h"
#include "door/validation/decision.h"
#include "door/validation/door_info_file.h"
#include "door/validation/door_phone_database.h"
#include "door/validation/door_sys_rewrite.h"
#include "door/validation/moduser_file.h"
#include "door/validation/refusal.h"
#include "door/validation/screen_pieces.h"
#include "door/validation/validation_context.h"
#include "door/validation/validation_log.h"
#include "host/host.h"
#include "host/program_exit.h"
#include "shared/config_file.h"
#include "shared/dos_text.h"
#include "shared/phone_database.h"

namespace door {

namespace {

constexpr char kRulesFile[] = "Rules.Dat";
constexpr char kValidFile[] = "Valid.Dat";

constexpr int16_t kProgressRow = 8;
constexpr int16_t kTrackColumn = 32;
constexpr int32_t kMostMinutes = 1092;  // 1,092 x 60 = 65,520 still fits 16 bits
constexpr uint32_t kCountdownStepMs = 850;
constexpr uint32_t kProgressStepMs = 25;

void DrawProgressScreen(DoorContext& door) {
  DoorSetColor(door, 11, 0);
  DoorWriteLn(door, "");
  TitleBox(door);
  DoorWriteLn(door, "");
  DoorSetColor(door, 15, 0);
  DoorWriteLn(door, " Validation In Progress!");
  DoorWriteLn(door, "");
  DoorSetColor(door, 14, 0);
  DoorWrite(door, "          Progress Indicator - ");
  DoorSetColor(door, 8, 0);
  DoorGotoXY(door, kTrackColumn, kProgressRow);
  DoorWrite(door, std::string(kDoorInfoLineCount, '\xB1'));
  DoorSetColor(door, 9, 0);
  DoorGotoXY(door, 1, 10);
  DoorWrite(door, " New Security Level Assigned - ");
  DoorGotoXY(door, 1, 12);
  DoorWrite(door, "     Additional Time Granted - ");
}

void ProgressStep(DoorContext& door, int16_t lineNumber, const ValidationSettings& settings) {
  DoorGotoXY(door, kTrackColumn - 1 + lineNumber, kProgressRow);
  DoorWrite(door, "\xDB");
  DoorPause(door, kProgressStepMs);
  if (lineNumber == kSecurityLevelLine) {
    DoorSetColor(door, 15, 0);
    DoorGotoXY(door, 32, 10);
    DoorWrite(door, settings.NewSecurityLevel);
    DoorSetColor(door, 4, 0);
  } else if (lineNumber == kTimeSecondsLine) {
    DoorGotoXY(door, 32, 12);
    DoorSetColor(door, 15, 0);
    DoorWrite(door, settings.AddedMinutesText);
    DoorSetColor(door, 4, 0);
  }
}

// The caller's number as this node claimed it in "PHONE.DAT".
struct NumberClaim {
  bool written = false;  // false: no room left, the caller is validated without a record
  int16_t index = 0;
  std::string number;
};

// Claims the caller's number before anything else is written, under the
// lock the nodes and the editor share: a number that another node took
// while this caller read the rules refuses the caller as the menu would
// have. "PHONE.DAT" missing now leaves the door information file as it was.
NumberClaim ClaimPhoneNumber(ValidationContext& door) {
  shared::PhoneDatabase database(door.host.Files());
  if (database.Open(shared::PhoneDatabaseMode::kDoor) != host::kDosOk) PhoneDatabaseMissing(door);
  NumberClaim claim;
  claim.number = StoredPhoneNumber(PhoneNumberLine(door));
  const host::Result<shared::PhoneWrite> appended =
      database.AppendIfAbsent(claim.number, &claim.index);
  if (!appended) host::FatalFileError(appended.error());
  if (const host::DosError closed = database.Close()) host::FatalFileError(closed);
  if (*appended == shared::PhoneWrite::kAlreadyThere) {
    door.eligibility.NumberFound = true;
    door.eligibility.Eligible = false;
    MenuHeading(door);
    RefuseValidation(door);
  }
  claim.written = *appended == shared::PhoneWrite::kWritten;
  return claim;
}

// The upgrade did not happen: the number goes back, so that the caller is
// not refused as "in use" on the next call. What cannot be taken back
// (the file gone, a record that holds another number by now) stays.
void TakeBackClaim(ValidationContext& door, const NumberClaim& claim) {
  if (!claim.written) return;
  shared::PhoneDatabase database(door.host.Files());
  if (database.Open(shared::PhoneDatabaseMode::kDoor) != host::kDosOk) return;
  const host::Result<bool> taken = database.TakeBackAppend(claim.index, claim.number);
  const host::DosError closed = database.Close();
  // The program is ending already: the sysop learns that the number stays.
  if (const host::DosError error = taken ? closed : taken.error())
    door.host.SysopLine("tmark: PHONE.DAT keeps " + claim.number +
                        " of a validation that did not happen (error " + std::to_string(error) + ")");
}

}  // namespace

uint16_t AddedSeconds(const std::string& addedMinutesText) {
  const std::optional<int32_t> parsed = shared::ParseWholeNumber(shared::TrimBlanks(addedMinutesText));
  int32_t minutes = parsed.value_or(0);
  if (minutes < 0) minutes = 0;
  if (minutes > kMostMinutes) minutes = kMostMinutes;
  return static_cast<uint16_t>(minutes * 60);
}

void RunValidation(ValidationContext& door) {
  DoorClearScreen(door);
  ShowRules(door);
  DrawProgressScreen(door);
  const ValidationSettings settings = ReadValidationSettings(door);
  FindDoorInfoFile(door);
  ReadDoorInfoFile(door);
  const uint16_t addedSeconds = AddedSeconds(settings.AddedMinutesText);
  // The writes in the order that leaves nothing half done: the number is
  // claimed, then the caller upgraded, then the validation logged, all
  // before the caller is asked for anything more.
  const NumberClaim claim = ClaimPhoneNumber(door);
  DoorSetColor(door, 4, 0);
  try {
    RewriteDoorInfoFile(door, settings.NewSecurityLevel, addedSeconds,
                        [&door, &settings](int16_t lineNumber) {
                          ProgressStep(door, lineNumber, settings);
                        });
  } catch (...) {
    // A failed rewrite, or an end of the program while it ran: the file
    // is the old one, and the claim goes with it.
    TakeBackClaim(door, claim);
    throw;
  }
  const Upgrade upgrade{settings.NewSecurityLevel, AddedMinutes(addedSeconds)};
  if (door.options.moduser) WriteModuserFile(door, upgrade.newSecurityLevel, upgrade.addedMinutes);
  LogValidated(door, settings.NewSecurityLevel);
  DoorGotoXY(door, 72, kProgressRow);
  DoorSetColor(door, 15, 0);
  DoorWrite(door, "-DONE!");
  DoorBell(door);
  DoorGotoXY(door, 2, 14);
  DoorSetColor(door, 15, 8);
  DoorWrite(door, "Upgrade Complete");
  // Done and recorded: told now, not after the prompts, which a caller may
  // hang up at.
  TellDecision(door, Outcome::kValidated, &upgrade);
  DoorWriteLn(door, "");
  ClosingBar(door);
  PressEnterPrompt(door);
  DoorClearScreen(door);
  ShowValidFile(door);
  host::EndProgram(0);
}

void ShowRules(ValidationContext& door) {
  std::unique_ptr<host::File> rules = OpenDisplayFile(door, kRulesFile);
  if (!rules) return;
  DoorClearScreen(door);
  DoorShowFile(door, *rules);
  CountdownPause(door);
  DoorSetColor(door, 9, 0);
  DoorWriteLn(door, "");
  DoorWriteLn(door, "");
  DoorWrite(door, "Do You Agree To Abide By These Rules [Y/n]? ");
  uint8_t key = 0;
  do {
    key = ReadUpperCaseKey(door);
  } while (key != 'Y' && key != 'N');
  DoorClearScreen(door);
  if (key == 'Y') return;
  DoorSetColor(door, 15, 0);
  DoorWriteLn(door, "");
  DoorBell(door);
  DoorWrite(door, "You Are Going To Be Disconnected!");
  DoorWriteLn(door, "");
  DoorWriteLn(door, "");
  PressEnterPrompt(door);
  DoorHangUp(door);
  TellDecision(door, Outcome::kRefused, nullptr);
  host::EndProgram(0);
}

void CountdownPause(DoorContext& door) {
  const host::TextScreen& screen = door.host.Screen();
  const int16_t column = static_cast<int16_t>(screen.CursorColumn());
  const int16_t row = static_cast<int16_t>(screen.CursorRow());
  for (int16_t n = 1; n <= 21; ++n) {
    DoorGotoXY(door, column, row);
    DoorSetColor(door, 4, 0);
    DoorWrite(door, "Waiting ");
    DoorSetColor(door, 15, 0);
    DoorWriteInt(door, static_cast<int16_t>(21 - n));
    DoorSetColor(door, 4, 0);
    DoorWrite(door, " ");
    DoorWrite(door, "Seconds Before Continuing!");
    DoorWrite(door, " ");
    PauseWatchingCarrier(door, kCountdownStepMs);
  }
  DoorSetColor(door, 15, 0);
  DoorWrite(door, " <ENTER> To Continue");
  DoorReadKey(door);
}

ValidationSettings ReadValidationSettings(DoorContext& door) {
  const std::vector<std::string>& parameters = door.runtime.Parameters;
  const host::Result<shared::ConfigLines> lines = shared::ReadConfigLines(
      door.host.Files(), parameters.empty() ? std::string() : parameters[0]);
  if (!lines) host::FatalFileError(lines.error());
  return ValidationSettings{(*lines)[5], (*lines)[6]};
}

void ShowValidFile(DoorContext& door) { ShowFilePage(door, kValidFile); }

}  // namespace door
