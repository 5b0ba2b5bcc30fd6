#include "door/validation/validation.h"

#include <optional>

#include "door/runtime/door_input.h"
#include "door/runtime/door_output.h"
#include "door/runtime/file_display.h"
#include "door/runtime/hang_up.h"
#include "door/runtime/lock_wait.h"
#include "door/runtime/serial_port.h"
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
#include "shared/phone_number_form.h"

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

// Done and recorded: told at once, not after the prompts, which a caller
// may hang up at. A required hand-back has run already.
void TellValidated(ValidationContext& door, const Upgrade& upgrade) {
  if (door.options.onResultRequired)
    TraceDecision(door, Outcome::kValidated, &upgrade);
  else
    TellDecision(door, Outcome::kValidated, &upgrade);
}

// Why a validation was not made after all: the caller is told, the sysop
// sees the reason, and nothing of it is left.
struct NotMade {
  std::string reason;
  std::string logReason;  // for a "Validated=No" line; empty: no line
};

[[noreturn]] void GiveUpTheUpgrade(ValidationContext& door, const NotMade& notMade) {
  if (!notMade.logReason.empty()) LogNotValidated(door, notMade.logReason);
  DoorGotoXY(door, 2, 14);
  DoorSetColor(door, 12, 0);
  DoorWrite(door, "Upgrade Not Made!");
  DoorGotoXY(door, 1, 16);
  DoorSetColor(door, 15, 0);
  DoorWriteLn(door, " Sorry, your upgrade could not be made at this time, and nothing was changed.");
  DoorWriteLn(door, " Please try again on your next call, or leave a comment to the SysOp.");
  ClosingBar(door);
  PressEnterPrompt(door);
  DoorClearScreen(door);
  TraceNotValidated(door, notMade.reason);
  host::EndProgram(0);
}

// The writes of a validation, made one after the other with nothing
// between them that waits (but the sysop's hand-back, when it is
// required): the number claimed in "PHONE.DAT" (marked unfinished), the
// log line, the door information file, the hand-back, MODUSER.DAT, and the
// claim's mark cleared. The locks of the log and the database are taken
// before the claim and held to the end, so a claim found unfinished is one
// whose door was killed in between; a failure at any step takes back what
// the steps before it wrote.
class UpgradeWrites {
 public:
  UpgradeWrites(ValidationContext& door, const ValidationSettings& settings, uint16_t addedSeconds)
      : door_(door),
        settings_(settings),
        addedSeconds_(addedSeconds),
        upgrade_{settings.NewSecurityLevel, AddedMinutes(addedSeconds)},
        database_(door.host.Files()) {}

  // Ends the program instead when another caller has the number by now,
  // when a file fails, and when the upgrade cannot be made.
  void Make() {
    std::optional<NotMade> notMade;
    try {
      notMade = Claim();
      if (!notMade) notMade = Write();
    } catch (...) {
      TakeBack();
      throw;
    }
    if (notMade) {
      TakeBack();
      GiveUpTheUpgrade(door_, *notMade);
    }
    Close();
  }

  const Upgrade& upgrade() const { return upgrade_; }

 private:
  // The log opened and the number claimed; on a number that is in use the
  // caller is refused as the menu would have.
  std::optional<NotMade> Claim() {
    database_.SetLockWait(DoorLockWait(door_));
    if (database_.Open(shared::PhoneDatabaseMode::kDoor) != host::kDosOk) PhoneDatabaseMissing(door_);
    host::Result<ValidationLogFile> log = ValidationLogFile::Open(door_.host.Files());
    if (!log) host::FatalFileError(log.error());
    log_ = std::move(*log);
    // Both locks are waited for before anything is written, the log's
    // first (the order every program that takes both keeps).
    if (const std::optional<NotMade> locked = Checked(log_.Lock(DoorLockWait(door_)), kValidationLogName))
      return locked;
    if (const std::optional<NotMade> locked = Checked(database_.HoldLock(), shared::kPhoneDatabaseName))
      return locked;
    number_ = shared::PhoneRecordForm(PhoneNumberLine(door_));
    const host::Result<shared::PhoneClaim> claim = database_.ClaimIfAbsent(number_);
    if (!claim) host::FatalFileError(claim.error());
    if (claim->write == shared::PhoneWrite::kAlreadyThere) {
      Close();
      door_.eligibility.NumberFound = true;
      door_.eligibility.Eligible = false;
      MenuHeading(door_);
      RefuseValidation(door_);
    }
    claimed_ = claim->write == shared::PhoneWrite::kWritten;
    index_ = claim->index;
    if (claim->tookOverUnfinished)
      door_.host.ConsoleNotice("tmark: " + number_ + " in " + shared::kPhoneDatabaseName +
                               " was a claim left unfinished by a door that ended; it is this caller's now");
    return std::nullopt;
  }

  std::optional<NotMade> Write() {
    const std::string line =
        ValidatedLogLine(DateStamp(door_), door_.session.CallerName, settings_.NewSecurityLevel);
    if (host::DosError error = log_.Append(line, nullptr)) host::FatalFileError(error);
    RewriteDoorInfoFile(door_, settings_.NewSecurityLevel, addedSeconds_, nullptr);
    rewritten_ = true;
    if (door_.options.onResultRequired) {
      const std::string failure = HandBackDecision(door_, Outcome::kValidated, &upgrade_);
      if (!failure.empty())
        return NotMade{"the --on-result hand-back " + failure, "HandBack=" + failure};
    }
    if (door_.options.moduser) WriteModuserFile(door_, upgrade_.newSecurityLevel, upgrade_.addedMinutes);
    if (claimed_) {
      const host::Result<bool> finished = database_.FinishClaim(index_, number_);
      if (!finished) host::FatalFileError(finished.error());
    }
    return std::nullopt;
  }

  // A lock that another program kept past the wait's bound stops the
  // validation; any other failure is a fatal file error.
  static std::optional<NotMade> Checked(host::DosError error, const std::string& file) {
    if (error == host::kDosLockViolation)
      return NotMade{file + " was locked by another program for " +
                         std::to_string(kLockWaitLimitMilliseconds / 1000) + " seconds",
                     {}};
    if (error != host::kDosOk) host::FatalFileError(error);
    return std::nullopt;
  }

  // Best effort, in the reverse order of the writes: what cannot be taken
  // back (a record that holds another number by now) stays.
  void TakeBack() {
    if (rewritten_) {
      // The door information file as the BBS wrote it.
      (void)RestoreDoorInfoFile(door_);
      rewritten_ = false;
    }
    (void)log_.TakeBack();
    if (claimed_) (void)database_.TakeBackAppend(index_, number_);
    claimed_ = false;
    Close();
  }

  void Close() {
    const host::DosError logClosed = log_.Close();
    (void)database_.ReleaseLock();
    const host::DosError databaseClosed = database_.Close();
    if (logClosed != host::kDosOk) host::FatalFileError(logClosed);
    if (databaseClosed != host::kDosOk) host::FatalFileError(databaseClosed);
  }

  ValidationContext& door_;
  const ValidationSettings& settings_;
  const uint16_t addedSeconds_;
  const Upgrade upgrade_;
  shared::PhoneDatabase database_;
  ValidationLogFile log_;
  std::string number_;
  bool claimed_ = false;  // false: no room left, the caller is validated without a record
  int16_t index_ = 0;
  bool rewritten_ = false;
};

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
  // Everything is written before the progress blocks are drawn, so that no
  // pause of the screen's pacing falls between the claim and the upgrade.
  UpgradeWrites writes(door, settings, addedSeconds);
  writes.Make();
  const Upgrade& upgrade = writes.upgrade();
  DoorSetColor(door, 4, 0);
  for (int16_t line = 1; line <= kDoorInfoLineCount; ++line) {
    ProgressStep(door, line, settings);
    // The pacing takes a second: a caller who hangs up meanwhile ends the
    // door at the next block, told as one who hangs up at the prompt.
    if (door.session.Remote() && !PortCarrier(door)) {
      TellValidated(door, upgrade);
      EndForLostCarrier(door);
    }
  }
  DoorGotoXY(door, 72, kProgressRow);
  DoorSetColor(door, 15, 0);
  DoorWrite(door, "-DONE!");
  DoorBell(door);
  DoorGotoXY(door, 2, 14);
  DoorSetColor(door, 15, 8);
  DoorWrite(door, "Upgrade Complete");
  TellValidated(door, upgrade);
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
