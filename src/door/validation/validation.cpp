#include "door/validation/validation.h"

#include "door/runtime/door_input.h"
#include "door/runtime/door_output.h"
#include "door/runtime/door_session.h"
#include "door/runtime/file_display.h"
#include "door/validation/door_files.h"
#include "door/validation/door_info_file.h"
#include "door/validation/door_program.h"
#include "door/validation/screen_pieces.h"
#include "door/validation/validation_log.h"
#include "host/host.h"
#include "host/program_exit.h"
#include "shared/config_file.h"
#include "shared/dos_text.h"
#include "shared/file_probe.h"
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

void DrawProgressScreen() {
  DoorSetColor(11, 0);
  DoorWriteLn("");
  TitleBox();
  DoorWriteLn("");
  DoorSetColor(15, 0);
  DoorWriteLn(" Validation In Progress!");
  DoorWriteLn("");
  DoorSetColor(14, 0);
  DoorWrite("          Progress Indicator - ");
  DoorSetColor(8, 0);
  DoorGotoXY(kTrackColumn, kProgressRow);
  DoorWrite(std::string(kDoorInfoLineCount, '\xB1'));
  DoorSetColor(9, 0);
  DoorGotoXY(1, 10);
  DoorWrite(" New Security Level Assigned - ");
  DoorGotoXY(1, 12);
  DoorWrite("     Additional Time Granted - ");
}

void ProgressStep(int16_t lineNumber, const ValidationSettings& settings) {
  DoorGotoXY(kTrackColumn - 1 + lineNumber, kProgressRow);
  DoorWrite("\xDB");
  DoorPause(kProgressStepMs);
  if (lineNumber == kSecurityLevelLine) {
    DoorSetColor(15, 0);
    DoorGotoXY(32, 10);
    DoorWrite(settings.NewSecurityLevel);
    DoorSetColor(4, 0);
  } else if (lineNumber == kTimeSecondsLine) {
    DoorGotoXY(32, 12);
    DoorSetColor(15, 0);
    DoorWrite(settings.AddedMinutesText);
    DoorSetColor(4, 0);
  }
}

void RegisterPhoneNumber() {
  shared::PhoneDatabase database(host::ActiveHost().Files());
  if (database.Open(shared::PhoneDatabaseMode::kDoor) != host::kDosOk) PhoneDatabaseMissing();
  // Another node may have added the same number while this caller read the
  // rules; the guard keeps it from being stored twice.
  const host::Result<shared::PhoneWrite> appended = database.AppendIfAbsent(StoredPhoneNumber(PhoneNumberLine()));
  if (!appended) host::FatalFileError(appended.error());
  database.Close();
}

}  // namespace

uint16_t AddedSeconds(const std::string& addedMinutesText) {
  const std::optional<int32_t> parsed = shared::ParseWholeNumber(shared::TrimBlanks(addedMinutesText));
  int32_t minutes = parsed.value_or(0);
  if (minutes < 0) minutes = 0;
  if (minutes > kMostMinutes) minutes = kMostMinutes;
  return static_cast<uint16_t>(minutes * 60);
}

void RunValidation() {
  DoorClearScreen();
  ShowRules();
  DrawProgressScreen();
  const ValidationSettings settings = ReadValidationSettings();
  FindDoorInfoFile();
  ReadDoorInfoFile();
  const uint16_t addedSeconds = AddedSeconds(settings.AddedMinutesText);
  DoorSetColor(4, 0);
  RewriteDoorInfoFile(settings.NewSecurityLevel, addedSeconds,
                      [&settings](int16_t lineNumber) { ProgressStep(lineNumber, settings); });
  DoorGotoXY(72, kProgressRow);
  DoorSetColor(15, 0);
  DoorWrite("-DONE!");
  DoorBell();
  DoorGotoXY(2, 14);
  DoorSetColor(15, 8);
  DoorWrite("Upgrade Complete");
  RegisterPhoneNumber();
  DoorWriteLn("");
  ClosingBar();
  PressEnterPrompt();
  DoorClearScreen();
  LogValidated(settings.NewSecurityLevel);
  ShowValidFile();
  host::EndProgram(0);
}

void ShowRules() {
  if (!shared::OpensForReading(host::ActiveHost().Files(), kRulesFile)) return;
  DoorClearScreen();
  DoorShowFile(kRulesFile);
  CountdownPause();
  DoorSetColor(9, 0);
  DoorWriteLn("");
  DoorWriteLn("");
  DoorWrite("Do You Agree To Abide By These Rules [Y/n]? ");
  uint8_t key = 0;
  do {
    key = ReadUpperCaseKey();
  } while (key != 'Y' && key != 'N');
  DoorClearScreen();
  if (key == 'Y') return;
  DoorSetColor(15, 0);
  DoorWriteLn("");
  DoorBell();
  DoorWrite("You Are Going To Be Disconnected!");
  DoorWriteLn("");
  DoorWriteLn("");
  PressEnterPrompt();
  DoorHangUp();
  host::EndProgram(0);
}

void CountdownPause() {
  const host::TextScreen& screen = host::ActiveHost().Screen();
  const int16_t column = static_cast<int16_t>(screen.CursorColumn());
  const int16_t row = static_cast<int16_t>(screen.CursorRow());
  for (int16_t n = 1; n <= 21; ++n) {
    DoorGotoXY(column, row);
    DoorSetColor(4, 0);
    DoorWrite("Waiting ");
    DoorSetColor(15, 0);
    DoorWriteInt(static_cast<int16_t>(21 - n));
    DoorSetColor(4, 0);
    DoorWrite(" ");
    DoorWrite("Seconds Before Continuing!");
    DoorWrite(" ");
    DoorPause(kCountdownStepMs);
  }
  DoorSetColor(15, 0);
  DoorWrite(" <ENTER> To Continue");
  DoorReadKey();
}

ValidationSettings ReadValidationSettings() {
  const std::vector<std::string>& parameters = Runtime().Parameters;
  const host::Result<shared::ConfigLines> lines = shared::ReadConfigLines(
      host::ActiveHost().Files(), parameters.empty() ? std::string() : parameters[0]);
  if (!lines) host::FatalFileError(lines.error());
  return ValidationSettings{(*lines)[5], (*lines)[6]};
}

void ShowValidFile() { ShowFilePage(kValidFile); }

}  // namespace door
