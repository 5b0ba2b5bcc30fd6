#include "door/validation/door_program.h"

#include "door/runtime/door_input.h"
#include "door/runtime/door_output.h"
#include "door/runtime/door_session.h"
#include "door/runtime/file_display.h"
#include "door/validation/door_files.h"
#include "door/validation/door_info_file.h"
#include "door/validation/screen_pieces.h"
#include "door/validation/validation.h"
#include "door/validation/validation_log.h"
#include "host/host.h"
#include "host/program_exit.h"
#include "shared/phone_database.h"

namespace door {

namespace {

Eligibility eligibility;

constexpr char kIntroFile[] = "Intro.Dat";

void AnsiCheck() {
  DoorClearScreen();
  DoorSetColor(15, 0);
  DoorWriteLn("Please Wait While We Check For ANSI Terminal");
  DoorDetectAnsi();  // the first answer is not trusted
  if (DoorDetectAnsi()) {
    Session().AnsiMode = true;
    return;
  }
  DoorClearScreen();
  DoorWriteLn("");
  DoorWriteLn("You Must Have ANSI Terminal Emulation Enabled To Use This Door, Properly");
  DoorWriteLn("Configure Your Communications Software And Call Back!");
  PressEnterPrompt();
  host::EndProgram(255);
}

void WriteAt(int16_t column, int16_t row, int16_t foreground, const char* text) {
  DoorGotoXY(column, row);
  DoorSetColor(foreground, 0);
  DoorWrite(text);
}

void DrawMenu() {
  WriteAt(24, 8, 14, "[");
  WriteAt(26, 8, 14, "]");
  WriteAt(24, 10, 14, "[");
  WriteAt(26, 10, 14, "]");
  WriteAt(25, 8, 9, "B");
  WriteAt(25, 10, 9, "Q");
  WriteAt(28, 8, 12, "Begin Validation?");
  WriteAt(28, 10, 12, "Quit To The BBS (Do Not Validate!)");
  WriteAt(24, 12, 14, "[ ]");
  DoorSetColor(15, 0);
  DoorWrite(" What Is Your Preference ");
  DoorSetColor(9, 0);
  DoorWrite(Session().FirstName);
  DoorSetColor(15, 0);
  DoorWrite(" ?");
}

[[noreturn]] void NotEligible() {
  DoorWrite(" Hello ");
  DoorSetColor(9, 0);
  DoorWrite(Session().CallerName);
  DoorSetColor(15, 0);
  DoorWrite(", you are ");
  DoorSetColor(12, 0);
  DoorWrite("NOT ");
  DoorSetColor(15, 0);
  DoorWriteLn("eligible for automatic upgrade at this time.");
  DoorWriteLn("");
  DoorWrite(" Press <ENTER> To Find Out Why?");
  DoorReadKey();
  ShowNumberInUse();
  host::EndProgram(0);
}

}  // namespace

Eligibility& CallerEligibility() { return eligibility; }

void ResetValidationState() {
  eligibility = Eligibility{};
  ResetDoorInfo();
}

std::string StoredPhoneNumber(const std::string& number) {
  return number.substr(0, shared::kPhoneTextSize);
}

void DoorMain() {
  Session().ProgramName = kProgramName;
  if (!Session().AnsiMode) AnsiCheck();
  ShowIntro();
  CheckEligibility();
  MainMenu();
  DoorClearScreen();
  host::EndProgram(0);
}

void ShowIntro() { ShowFilePage(kIntroFile); }

void CheckEligibility() {
  eligibility = Eligibility{};
  FindDoorInfoFile();
  ReadDoorInfoFile();
  shared::PhoneDatabase database(host::ActiveHost().Files());
  if (database.Open(shared::PhoneDatabaseMode::kDoor) != host::kDosOk) PhoneDatabaseMissing();
  // Records hold at most 12 characters, so a longer number is looked up in
  // the form it was stored in when it was added.
  const std::string number = StoredPhoneNumber(PhoneNumberLine());
  const host::Result<std::optional<int16_t>> found = database.FindPhoneNumber(number);
  if (!found) host::FatalFileError(found.error());
  eligibility.NumberFound = found->has_value();
  eligibility.Eligible = !eligibility.NumberFound;
  database.Close();
}

void MainMenu() {
  DoorClearScreen();
  DoorWriteLn("");
  DoorSetColor(15, 1);
  DoorWriteLn(TopBorder());
  DoorWriteLn(CentredBoxLine("Tollmark v1.0"));
  DoorWriteLn(BottomBorder());
  DoorWriteLn("");
  DoorWriteLn("");
  DoorSetColor(15, 0);
  if (!eligibility.Eligible) NotEligible();

  DrawMenu();
  uint8_t key = 0;
  do {
    DoorGotoXY(25, 12);
    key = ReadUpperCaseKey();
  } while (key != 'B' && key != 'Q');
  DoorWrite(std::string(1, static_cast<char>(key)));
  if (key == 'B') RunValidation();
}

void ShowNumberInUse() {
  DoorClearScreen();
  DoorSetColor(11, 0);
  DoorWriteLn("");
  TitleBox();
  DoorSetColor(15, 0);
  DoorWriteLn("");
  DoorBell();
  DoorWrite(" Sorry ");
  DoorWrite(Session().FirstName);
  DoorWriteLn(",");
  DoorWriteLn("");
  DoorSetColor(4, 0);
  DoorWrite(" ");
  DoorWriteLn(PhoneNumberLine());
  DoorSetColor(10, 0);
  DoorWriteLn("");
  DoorWriteLn(" The above phone number is reported as being in use by another caller to this");
  DoorWriteLn(" BBS! Because of this you cannot be automatically validated. You will have");
  DoorWriteLn(" limited access to look around, when you reach the main menu of the BBS, ");
  DoorWriteLn(" leave a comment to the SysOp to request manual validation, be sure to provide");
  DoorWriteLn(" enough information to be contacted.");
  DoorWriteLn("");
  ClosingBar();
  PressEnterPrompt();
  DoorClearScreen();
  LogNotValidated();
}

void PhoneDatabaseMissing() {
  DoorSetColor(15, 0);
  DoorClearScreen();
  DoorWriteLn("");
  HaltWithLocalLines({std::string("\xFE ") + shared::kPhoneDatabaseName + " Was Not Found!",
                      "\xFE Halting!!!"},
                     false);
}

}  // namespace door
