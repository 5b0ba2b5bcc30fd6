/*
 * Ends the visit of a caller who cannot be validated automatically. RefuseValidation carries on
 * from the heading, so MenuHeading has to be drawn before it is called. It then splits on
 * NumberMissing: one path goes straight back to the BBS, the other shows the number in use and
 * logs the refusal. Both report their outcome through TellDecision and end with exit code 0.
 */
#include "door/validation/refusal.h"

#include "door/runtime/door_input.h"
#include "door/runtime/door_output.h"
#include "door/validation/decision.h"
#include "door/validation/door_info_file.h"
#include "door/validation/screen_pieces.h"
#include "door/validation/validation_context.h"
#include "door/validation/validation_log.h"
#include "host/program_exit.h"

namespace door {

void RefuseValidation(ValidationContext& door) {
  DoorWrite(door, " Hello ");
  DoorSetColor(door, 9, 0);
  DoorWrite(door, door.session.CallerName);
  DoorSetColor(door, 15, 0);
  DoorWrite(door, ", you are ");
  DoorSetColor(door, 12, 0);
  DoorWrite(door, "NOT ");
  DoorSetColor(door, 15, 0);
  DoorWriteLn(door, "eligible for automatic upgrade at this time.");
  DoorWriteLn(door, "");
  if (door.eligibility.NumberMissing) {
    // No number to check: nothing is in use, so the reason screen (and its
    // log line) would be false. The caller goes back to the BBS; the sysop
    // is told why.
    PressEnterPrompt(door);
    DoorClearScreen(door);
    TellDecision(door, Outcome::kNoNumber, nullptr);
    host::EndProgram(0);
  }
  DoorWrite(door, " Press <ENTER> To Find Out Why?");
  // The key's value is dropped, so any key goes on to the reason.
  DoorReadKey(door);
  ShowNumberInUse(door);
  // Told once ShowNumberInUse has returned, so the log line is written before the decision goes
  // out.
  TellDecision(door, Outcome::kInUse, nullptr);
  host::EndProgram(0);
}

void ShowNumberInUse(ValidationContext& door) {
  DoorClearScreen(door);
  DoorSetColor(door, 11, 0);
  DoorWriteLn(door, "");
  TitleBox(door);
  DoorSetColor(door, 15, 0);
  DoorWriteLn(door, "");
  DoorBell(door);
  DoorWrite(door, " Sorry ");
  DoorWrite(door, door.session.FirstName);
  DoorWriteLn(door, ",");
  DoorWriteLn(door, "");
  DoorSetColor(door, 4, 0);
  DoorWrite(door, " ");
  // This is the line itself, not the PhoneRecordForm of it that CheckEligibility looked up, so it
  // may differ from the text in the database.
  DoorWriteLn(door, PhoneNumberLine(door));
  DoorSetColor(door, 10, 0);
  DoorWriteLn(door, "");
  DoorWriteLn(door, " The above phone number is reported as being in use by another caller to this");
  DoorWriteLn(door, " BBS! Because of this you cannot be automatically validated. You will have");
  DoorWriteLn(door, " limited access to look around, when you reach the main menu of the BBS, ");
  DoorWriteLn(door, " leave a comment to the SysOp to request manual validation, be sure to provide");
  DoorWriteLn(door, " enough information to be contacted.");
  DoorWriteLn(door, "");
  ClosingBar(door);
  PressEnterPrompt(door);
  DoorClearScreen(door);
  // Comes after the prompt, so nothing is logged until the caller has pressed a key.
  LogNotValidated(door);
}

}  // namespace door
