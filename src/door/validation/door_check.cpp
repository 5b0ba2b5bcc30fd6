/*
 * Finds out whether a configuration could serve a caller by running the door's own readers without
 * a call. CheckDoor gives a ValidationContext a CheckHost in place of the real one, lets the
 * readers fill it, and has EndOf turn a start-up error into text. The check functions add their
 * lines to one Report, where a single problem makes the result unusable. The order counts: a
 * sample redirects the drop-file directory before anything is read from it, and DropPath must be
 * set before the door information file is looked for.
 */
#include "door/validation/door_check.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "door/runtime/door_start.h"
#include "door/validation/door_info_file.h"
#include "door/validation/door_phone_database.h"
#include "door/validation/door_sys_rewrite.h"
#include "door/validation/moduser_file.h"
#include "door/validation/validation.h"
#include "door/validation/validation_context.h"
#include "door/validation/validation_log.h"
#include "host/diagnostics_log.h"
#include "host/dos_path.h"
#include "host/host.h"
#include "host/line_backends.h"
#include "host/program_exit.h"
#include "host/system_clock.h"
#include "shared/config_file.h"
#include "shared/dos_text.h"
#include "shared/phone_database.h"
#include "shared/phone_number_form.h"

namespace door {

namespace {

// The host the door's own readers run on during a check: no screen, no
// keys, no line, no command; what they would tell the sysop is kept.
class CheckHost : public host::Host {
 public:
  // Keeps a reference, so the file system must outlive this host.
  explicit CheckHost(host::FileSystem& files) : files_(files) {}

  host::TimeOfDay Now() override { return host::SystemTimeOfDay(); }
  host::CalendarDate Today() override { return host::SystemDate(); }
  // The tick never changes, so a wait that counts tick changes, as TickBudget does, would not end
  // here. Only code that does not wait may run on this host.
  uint16_t Ticks() override { return 0; }
  void Delay(uint32_t) override {}
  host::TextScreen& Screen() override { return screen_; }
  void Present() override {}
  bool Headless() override { return true; }
  void Beep() override {}
  bool KeyPressed() override { return false; }
  // Not a ProgramExit, so it passes through EndOf: a reader that asks for a key during a check is
  // a programming error, not a finding for the report.
  uint8_t ReadKey() override { throw std::logic_error("a check reads no key"); }
  void WaitForInput(uint32_t) override {}
  void Wake() override {}
  host::OpenedLine OpenLine(int) override { return std::string("no line in a check"); }
  bool LineNamed(int port) override { return !host::LineSetting(port, "").empty(); }
  bool RunCommandInterpreter() override { return false; }
  host::FileSystem& Files() override { return files_; }
  // Start-up errors arrive here; EndOf takes the first of them as the reason for the end.
  void ConsoleNotice(const std::string& cp437Text) override { notices.push_back(cp437Text); }
  void SysopLine(const std::string&) override {}
  host::ShellCommandResult RunSysopCommand(const host::ShellCommand&) override {
    throw std::logic_error("a check runs no command");
  }

  // Public because EndOf empties it before each piece of work and reads it afterwards.
  std::vector<std::string> notices;

 private:
  host::FileSystem& files_;
  host::TextScreen screen_;
};

// Gathers the lines in the order of the checks. One Problem makes the report unusable for good; no
// later Ok takes that back.
class Report {
 public:
  void Ok(const std::string& line) { report_.lines.push_back(line); }
  void Problem(const std::string& line, const std::string& why) {
    report_.lines.push_back(line + " -- NOT USABLE: " + why);
    report_.usable = false;
    ++problems_;
  }
  // Adds the closing line, so it is to be called once, after the last check. Two problems give
  // "not usable: 2 problems".
  CheckReport Finish() {
    report_.lines.push_back(report_.usable ? "usable: the door can serve a caller so"
                                           : "not usable: " + std::to_string(problems_) +
                                                 (problems_ == 1 ? " problem" : " problems"));
    return report_;
  }

 private:
  CheckReport report_;
  int problems_ = 0;
};

// Runs a piece of the door that may end it; the text the sysop would have
// been shown instead when it did (character 254 and its blank taken off).
std::optional<std::string> EndOf(CheckHost& host, const std::function<void()>& work) {
  // A notice left from an earlier piece would otherwise be taken for this one's reason.
  host.notices.clear();
  try {
    work();
  } catch (const host::ProgramExit& end) {
    // The first notice is the error itself. An end without a notice still has to return a text,
    // since an empty optional means that the work ran through.
    std::string text = host.notices.empty() ? "the door would end here" : host.notices.front();
    if (text.rfind("\xFE ", 0) == 0) text.erase(0, 2);
    return text;
  }
  return std::nullopt;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Whether a path names an entry, found without opening it.
bool Exists(host::FileSystem& files, const std::string& path) {
  // Looking in the parent directory works for directories and devices too. A serial device in
  // particular should not be opened just to see whether it is there, as opening one can block or
  // change its signals.
  const std::string resolved = host::LinuxPath(files, path);
  return files.FindDirectoryEntry(host::ParentOf(resolved), host::BaseNameOf(resolved))
      .has_value();
}

// Why text the door reads as a whole number is none: digits that do not
// fit 32 bits are a number out of range, not a word.
std::string WhyNoNumber(std::string_view text) {
  // Meant for text that ParseWholeNumber has already turned down. 99999999999 and $1FFFFFFFF are
  // out of range; 12a and a lone minus sign are no numbers. The view is a copy, so taking off the
  // sign leaves the caller's text alone.
  bool hex = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    text.remove_prefix(1);
  } else if (!text.empty() && text.front() == '$') {
    hex = true;
    text.remove_prefix(1);
  }
  const auto isDigit = [hex](char c) {
    return (c >= '0' && c <= '9') || (hex && ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')));
  };
  const bool digitsOnly = !text.empty() && std::all_of(text.begin(), text.end(), isDigit);
  return digitsOnly ? "out of range (-2147483648 to 2147483647)" : "not a whole number";
}

void CheckConfigLines(Report& report, const std::string& name, const shared::ConfigLines& lines,
                      const host::Result<shared::ConfigHead>& head, const DoorOptions& options) {
  // Takes the line number as the sysop counts, from 1, while the array counts from 0.
  auto line = [&](int number) {
    return name + " line " + std::to_string(number) + " " + Quoted(lines[number - 1]) + ": ";
  };
  // FindBbsType gives null for an unknown type, and CheckDoor then leaves the drop file unread.
  if (const BbsType* type = FindBbsType(lines[0])) {
    report.Ok(line(1) + "BBS type " + type->code + ", the drop file " + type->dropFile);
  } else {
    report.Problem(line(1) + "BBS type",
                   "none of GAP, PCB, SF, RBBS, WC, TRIBBS, WWIV, DOOR32 (no blanks around it)");
  }
  std::string dropDirectoryNote;
  if (!options.sample.empty())
    dropDirectoryNote = " (not used in this check: --sample=" + options.sample + ")";
  else if (!options.dropDirectory.empty())
    dropDirectoryNote = " (not used: --drop-dir=" + options.dropDirectory + ")";
  report.Ok(line(2) + "directory of the drop files" + dropDirectoryNote);
  report.Ok(line(3) + "name of the board (not used by the door)");
  report.Ok(line(4) + "name of the sysop (not used by the door)");
  // Only this error is blamed on the rate.
  if (!head && head.error() == host::kDosInvalidNumber) {
    // The rate is read as the first word of the line.
    std::string_view rate = lines[4];
    while (!rate.empty() && static_cast<uint8_t>(rate.front()) <= ' ') rate.remove_prefix(1);
    // Cuts the rate at the next blank, so "  38400 N81" gives 38400. The casts to uint8_t matter
    // where char is signed: characters above 127 would be negative and count as blanks.
    rate = rate.substr(0, std::find_if(rate.begin(), rate.end(),
                                       [](char c) { return static_cast<uint8_t>(c) <= ' '; }) -
                              rate.begin());
    report.Problem(line(5) + "rate the port is locked at", WhyNoNumber(rate));
  } else if (head) {
    report.Ok(line(5) + "rate the port is locked at: " +
              (head->lockedBaud == 0 ? std::string("not locked")
                                     : std::to_string(head->lockedBaud)));
  }
  // The level goes into the BBS's file exactly as written.
  if (shared::ParseWholeNumber(lines[5])) {
    report.Ok(line(6) + "security level of a validated caller");
  } else {
    report.Problem(line(6) + "security level of a validated caller",
                   WhyNoNumber(lines[5]) + "; the door stops with \"Error in configuration file '" +
                       name + "'!\"");
  }
  const std::string minutesText = shared::TrimBlanks(lines[6]);
  const std::optional<int32_t> minutes = shared::ParseWholeNumber(minutesText);
  // The door's own AddedSeconds is asked what it would grant, and the line is usable when that
  // equals the number written. This way the check follows the door instead of repeating its
  // limits. The 1092 in the message is 65520 seconds, the last whole minute below 65536.
  const int32_t granted = AddedSeconds(lines[6]) / 60;
  if (minutesText.empty() || (minutes && *minutes == granted)) {
    report.Ok(line(7) + "extra minutes of a validated caller: " + std::to_string(granted));
  } else {
    report.Problem(line(7) + "extra minutes of a validated caller",
                   "not a number of minutes from 0 to 1092; the door would grant " +
                       std::to_string(granted));
  }
}

// --sample: the drop file, or the directory of drop files, that the check
// reads in place of the BBS's (both resolved).
struct Sample {
  // Later compared as text with the directory of the door information file, so both have to be
  // resolved by LinuxPath.
  std::string directory;
  std::string file;  // empty: the sample is a directory
};

// Points the check's drop-file directory at the sample; none (and the
// problem said) when the sample is not there.
std::optional<Sample> TakeSample(Report& report, host::FileSystem& files, DoorOptions& options) {
  // An empty result has two meanings, no sample asked for or none found; CheckDoor tells them
  // apart by looking at options.sample.
  if (options.sample.empty()) return std::nullopt;
  Sample sample;
  // Slashes at the end are taken off below, since a path that ends in one has no last name to look
  // up. The length test there leaves "/" whole.
  std::string path = host::LinuxPath(files, options.sample);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // A path that opens for reading is a file. A directory does not open this way and is found by
  // Exists instead.
  if (host::Result<std::unique_ptr<host::File>> opened = files.Open(path, host::OpenMode::kRead)) {
    (void)(*opened)->Close();
    sample.file = path;
    sample.directory = host::ParentOf(path);
    // A bare file name has no parent, and an empty dropDirectory would mean that none was given.
    if (sample.directory.empty()) sample.directory = ".";
  } else if (Exists(files, path)) {
    sample.directory = path;
  } else {
    report.Problem("sample " + options.sample, "there is no such file or directory");
    return std::nullopt;
  }
  // Changes the context's copy of the options, so the readers find the sample by the same way as
  // with --drop-dir.
  options.dropDirectory = sample.directory;
  report.Ok("checked against the sample drop files in " + sample.directory +
            " (during a call the door reads the BBS's own)");
  return sample;
}

// For example "JANE DOE, security level 10, 45 minutes left, ANSI, COM1 at 38400". Outside ports
// 1-4 the rate is left out and Remote() decides between a caller without a port and a local one.
std::string DescribeCaller(const DoorSession& session) {
  std::string text = session.CallerName + ", security level " +
                     std::to_string(session.SecurityLevel) + ", " +
                     std::to_string(session.TimeLimit) + " minutes left, " +
                     (session.AnsiMode ? "ANSI" : "no ANSI");
  if (session.ComPort >= 1 && session.ComPort <= 4)
    text += ", COM" + std::to_string(session.ComPort) + " at " + std::to_string(session.BaudRate);
  else
    text += session.Remote() ? ", no port" : ", a local caller";
  return text;
}

void CheckLine(Report& report, host::FileSystem& files, const DoorSession& session,
               const std::string& bbsType) {
  // Comes from the drop file, so ReadDoorConfig must have filled the session before this.
  const int port = session.ComPort;
  if (port < 1 || port > 4) {
    // A remote caller without a usable port is an error, while a local one needs no line. For
    // DOOR32 the answer stays open, because the standard streams of a check are not those of a
    // call.
    if (session.Remote())
      report.Problem("line: none (the drop file names port " + std::to_string(port) + ")",
                     "the door would stop with \"" + NoLineError(port).substr(1) + "\"");
    else if (FindBbsType(bbsType) == FindBbsType("DOOR32"))
      report.Ok("line: the door's standard input and output when the BBS runs the door on "
                "the caller's terminal or socket (DOOR32.SYS comm type 0); else none, a local "
                "caller");
    else
      report.Ok("line: none, a local caller");
    return;
  }
  const std::string variable = "TMARK_COM" + std::to_string(port);
  const std::string setting = host::LineSetting(port, "");  // a DOOR32.SYS names its line with each call
  const std::string subject = "line COM" + std::to_string(port) + ": ";
  // For DOOR32 a missing variable is no problem, because the BBS names the descriptor anew with
  // each call; the other types have nothing else to name the line.
  if (setting.empty()) {
    if (FindBbsType(bbsType) == FindBbsType("DOOR32")) {
      report.Ok(subject + "the descriptor the BBS hands over with each call (DOOR32.SYS line 2)");
      return;
    }
    report.Problem(subject + variable + " is not set",
                   "the door would stop with \"ERROR: Unable to open COM" + std::to_string(port) +
                       " (set " + variable + " to the caller's line)!\"");
    return;
  }
  const std::string named = subject + variable + "=" + setting + ", ";
  // The known forms are tried first, and whatever is left is taken for a device path. Descriptors
  // and connections exist only during a call, so they are described but not tried; a device can be
  // looked for now.
  if (setting == "stdio") {
    report.Ok(named + "the door's standard input and output");
  } else if (setting.rfind("fd:", 0) == 0) {
    report.Ok(named + "a descriptor the BBS hands over");
  } else if (setting.rfind("telnet:", 0) == 0) {
    report.Ok(named + "a telnet socket the BBS hands over");
  } else if (setting.rfind("connect:", 0) == 0) {
    report.Ok(named + "a connection to the port the BBS listens on");
  } else if (Exists(files, setting)) {
    report.Ok(named + "a serial device");
  } else {
    report.Problem(named + "a serial device", "there is no such device");
  }
}

// With SF one file is both the drop file (looked for in the directory of
// line 2) and the door information file (looked for in the door's own
// directory); a line 2 that names the node directory finds the first only.
// --drop-dir has the door look for both there.
std::string DropDirectoryHint(CheckHost& host, ValidationContext& door) {
  // The hint would be of no use when the sysop has already chosen a file or a directory, or when
  // DropPath is the bare backslash that CheckDoor makes of an empty directory.
  if (door.options.doorSys || !door.options.dropDirectory.empty() || door.session.DropPath == "\\")
    return "";
  // Set only for the search and cleared again below. Clearing restores the old value, because the
  // test above lets only an empty one through.
  door.options.dropDirectory = door.session.DropPath;
  // EndOf is empty when the search succeeded. The search also takes in the current directory, so a
  // find counts only when its path begins with DropPath.
  const bool there = !EndOf(host, [&] { FindDoorInfoFile(door); }) &&
                     door.doorInfo.DiskName.rfind(door.session.DropPath, 0) == 0;
  door.options.dropDirectory.clear();
  if (!there) return "";
  const std::string directory =
      host::ParentOf(host::LinuxPath(host.Files(), door.doorInfo.DiskName));
  return "; there is a " + door.doorInfo.FileName + " in " + directory +
         ", the directory of line 2: give the door --drop-dir=" + directory +
         " to read and rewrite it there";
}

// `sampleDirectory`: where --sample's drop files are (resolved; empty
// without it). A door information file found there is the sample's, not
// one a validation would rewrite.
void CheckDoorInfoFile(Report& report, CheckHost& host, ValidationContext& door,
                       const std::string& sampleDirectory) {
  host::FileSystem& files = host.Files();
  // Finding comes before reading, which needs the name that was found. One EndOf around both lets
  // either failure be reported the same way.
  const std::optional<std::string> missing = EndOf(host, [&] {
    FindDoorInfoFile(door);
    ReadDoorInfoFile(door);
  });
  if (missing) {
    report.Problem("door information file", *missing + DropDirectoryHint(host, door));
    return;
  }
  const DoorInfoFile& info = door.doorInfo;
  const std::string& number = PhoneNumberLine(door);
  // The number stands on a different line with --doorsys, so the report names the line that was
  // really used.
  const std::string line = "door information file " + host::LinuxPath(files, info.DiskName) +
                           ": the caller's number (line " +
                           std::to_string(info.DoorSys ? kDoorSysPhoneLine : kPhoneNumberLine) +
                           ") " + Quoted(number);
  // What the door makes of the number, where it is not the number itself.
  std::string remark;
  // A number that says nothing is a remark and not a problem: the door can still run, and only
  // that caller is turned away.
  if (NumberSaysNothing(number))
    remark = "; the number says nothing: such a caller is told NOT eligible (does the BBS ask "
             "for it?)";
  else if (const std::string stored = shared::PhoneRecordForm(number); stored != number)
    remark = "; the number is kept in " + std::string(shared::kPhoneDatabaseName) + " as " +
             Quoted(stored);
  // Whether the sample can be written says nothing about the BBS's own file, so the test for
  // writing is left out.
  if (!sampleDirectory.empty() &&
      host::ParentOf(host::LinuxPath(files, info.DiskName)) == sampleDirectory) {
    report.Ok(line + ", a sample: during a call the BBS's own is rewritten" + remark);
    return;
  }
  // Opened for writing but nothing is written; the open alone shows whether a validation could
  // rewrite the file.
  host::Result<std::unique_ptr<host::File>> writable =
      files.Open(info.DiskName, host::OpenMode::kReadWrite);
  if (!writable) {
    report.Problem(line, "cannot be rewritten (error " + std::to_string(writable.error()) +
                             "); a validation would end with that fatal file error");
    return;
  }
  (void)(*writable)->Close();
  report.Ok(line + ", rewritten by a validation" + remark);
}

void CheckDiagnostics(Report& report, const DoorOptions& options) {
  if (options.headless) report.Ok("--headless: no terminal is taken for the sysop's console");
  if (options.diagnostics.empty()) return;
  // This target is a word and not a path, so it has to be recognised before the file test.
  if (options.diagnostics == host::kSystemLogTarget) {
    report.Ok("diagnostics: every line for the sysop to the system log (ident tmark)");
    return;
  }
  const std::string line = "diagnostics file " + options.diagnostics;
  // An empty text means that there is no problem.
  if (const std::string problem = host::DiagnosticsFileProblem(options.diagnostics); !problem.empty())
    report.Problem(line, "cannot be appended to (" + problem +
                             "); the door would stop with that start-up error");
  else
    report.Ok(line + ": every line for the sysop appended to it");
}

void CheckPhoneDatabase(Report& report, host::FileSystem& files) {
  shared::PhoneDatabase database(files);
  // Opened in the door's own mode, so that missing write access shows up here and not during a
  // call.
  if (database.Open(shared::PhoneDatabaseMode::kDoor) != host::kDosOk) {
    report.Problem(std::string(shared::kPhoneDatabaseName),
                   "cannot be opened for reading and writing; run tmarkcfg in this directory");
    return;
  }
  // The database is closed before the count is looked at, so neither way out leaves it open.
  const host::Result<int16_t> count = database.RecordCount();
  (void)database.Close();
  if (!count) {
    report.Problem(std::string(shared::kPhoneDatabaseName),
                   "cannot be read (error " + std::to_string(count.error()) + ")");
    return;
  }
  report.Ok(std::string(shared::kPhoneDatabaseName) + ": " + std::to_string(*count) +
            (*count == 1 ? " record" : " records"));
}

void CheckLog(Report& report, host::FileSystem& files) {
  const std::string name = kValidationLogName;
  // A failed open has three causes, told apart in order: the log is there but not writable, it is
  // missing and cannot be made, or it is missing and the first decision will make it. Only the
  // last is usable. Each later test relies on the earlier ones having returned.
  host::Result<std::unique_ptr<host::File>> file = files.Open(name, host::OpenMode::kReadWrite);
  if (!file && files.FindDirectoryEntry("", name)) {
    report.Problem(name, "cannot be written (error " + std::to_string(file.error()) +
                             "); the first decision would end with that fatal file error");
    return;
  }
  if (!file && !files.MayCreateIn("")) {
    report.Problem(name, "is not there, and this directory takes no new files; "
                         "the first decision would end with fatal file error 5");
    return;
  }
  if (!file) {
    report.Ok(name + ": not there yet (the first decision makes it)");
    return;
  }
  host::Result<std::vector<uint8_t>> bytes = (*file)->ReadAll();
  (void)(*file)->Close();
  std::string last;
  if (bytes) {
    shared::DosTextReader reader(std::move(*bytes));
    // Empty lines are passed over, so a line end at the close of the file does not hide the last
    // entry.
    while (!reader.AtEnd())
      if (std::string line = reader.ReadLine(); !line.empty()) last = line;
  }
  report.Ok(name + (last.empty() ? ": empty" : ": last line " + Quoted(last)));
}

// The shell's own commands, which no directory holds.
bool IsShellBuiltin(const std::string& word) {
  // Compared as whole words. A name that is not in this list is looked for as a program instead,
  // so a shell command without a file of its own has to be listed here.
  static constexpr const char* kBuiltins[] = {":",    ".",      "[",    "cd",    "echo", "eval", "exec",
                                              "exit", "export", "false", "printf", "set", "test", "true"};
  for (const char* builtin : kBuiltins)
    if (word == builtin) return true;
  return false;
}

// The command is not run: its first word must name a program (or one of
// the shell's own commands), else every decision would find it failing.
void CheckResultCommand(Report& report, host::FileSystem& files, const DoorOptions& options) {
  const std::string described = "--on-result: after each decision, /bin/sh -c " +
                                Quoted(options.onResult) +
                                (options.onResultRequired ? ", the hand-back of each validation" : "");
  // Takes the first word up to a blank or a shell operator: in " notify.sh;echo ok" it starts at
  // 1, ends at 10 and is "notify.sh". With no end found, the length is larger than the text and
  // substr stops at its end. A command that begins with a parenthesis gives an empty word, which
  // is not judged.
  const size_t start = options.onResult.find_first_not_of(" \t");
  const size_t end = options.onResult.find_first_of(" \t;|&<>()", start);
  const std::string program =
      start == std::string::npos ? std::string() : options.onResult.substr(start, end - start);
  // A word with quotes, variables or an assignment is the shell's to read.
  const bool plain = !program.empty() && program.find_first_of("\"'$`=*?~\\") == std::string::npos;
  // Only a plain word can be judged without running the shell; anything else is reported as usable
  // without a test.
  if (plain && !IsShellBuiltin(program) && !files.IsProgram(program)) {
    // A shell does not search PATH for a word with a slash in it, so the reason differs.
    report.Problem(described, Quoted(program) + (program.find('/') != std::string::npos
                                                     ? " is not an executable file"
                                                     : " is not found in PATH"));
    return;
  }
  report.Ok(described);
}

}  // namespace

// Stands in for CheckDoor when the options themselves could not be read, so there is no
// configuration to look at.
CheckReport CheckOptionError(const std::string& optionError) {
  Report report;
  std::string why = optionError;
  // Eight is the length of " ERROR: ", which the report's own wording replaces.
  if (why.rfind(" ERROR: ", 0) == 0) why.erase(0, 8);
  report.Problem("command line", why + " The door would stop with that start-up error.");
  return report.Finish();
}

CheckReport CheckDoor(host::FileSystem& files, const DoorOptions& options,
                      const std::vector<std::string>& parameters) {
  Report report;
  // Without a readable configuration nothing below has anything to work on, so this and the next
  // failure end the check at once. Later problems do not.
  if (parameters.empty()) {
    report.Problem("configuration", "no file named: tmark --check TMARK.CFG");
    return report.Finish();
  }
  const std::string& configPath = parameters[0];
  const host::Result<shared::ConfigLines> lines = shared::ReadConfigLines(files, configPath);
  if (!lines) {
    report.Problem(configPath, "cannot be opened (error " + std::to_string(lines.error()) + ")");
    return report.Finish();
  }
  // The same file read a second way: `lines` has the text for quoting, `head` the parsed values.
  // `head` can fail while `lines` is good, so it is tested before each use.
  const host::Result<shared::ConfigHead> head = shared::ReadConfigHead(files, configPath);
  CheckConfigLines(report, configPath, *lines, head, options);

  // Declared before `door`, which works on it, so that it is destroyed after it.
  CheckHost host(files);
  ValidationContext door(host);
  // A copy, because the sample and the directory hint change dropDirectory; `options` keeps what
  // the sysop gave.
  door.options = options;
  door.runtime.Parameters = parameters;
  const std::optional<Sample> sample = TakeSample(report, files, door.options);
  // Going on would check the BBS's own files although the sysop asked for others.
  if (!options.sample.empty() && !sample) return report.Finish();
  const bool localLogon = parameters.size() >= 2 && shared::UpperCaseText(parameters[1]) == "/L";
  if (localLogon) {
    // ReadDoorConfig runs only when the type, the head and the level are good. Otherwise it would
    // stop on one of them and the same problem would be told twice.
    report.Ok("drop file: none, a local log-on (/L)");
  } else if (FindBbsType((*lines)[0]) && head && shared::ParseWholeNumber((*lines)[5])) {
    if (const std::optional<std::string> failure = EndOf(host, [&] { ReadDoorConfig(door); })) {
      report.Problem("drop file", *failure);
    } else {
      const std::string dropFile = host::LinuxPath(files, door.session.DropFile);
      // A sample given as a file only sets the directory; the door still picks the name by the BBS
      // type. When it picks another file, the result would say nothing about the one named.
      if (sample && !sample->file.empty() && dropFile != sample->file) {
        report.Problem("sample " + sample->file,
                       "the door reads " + dropFile + " with this configuration, not this file");
      } else {
        report.Ok("drop file " + dropFile + (sample ? " (a sample)" : "") + ": " +
                  DescribeCaller(door.session));
        // Only here is the session filled from a drop file, so only here is a port known.
        CheckLine(report, files, door.session, (*lines)[0]);
      }
    }
  }
  // Set here too because ReadDoorConfig may not have run or may have ended early, and the steps
  // below need the directory all the same.
  if (!localLogon && head) {
    // The drop-file directory as the door would use it.
    door.session.DropPath =
        door.options.dropDirectory.empty() ? head->dropPath : door.options.dropDirectory;
    // File names are appended to DropPath as they are, so it has to end in a backslash.
    // "/bbs/node1" becomes "/bbs/node1\", and an empty directory a single backslash.
    if (door.session.DropPath.empty() || door.session.DropPath.back() != '\\')
      door.session.DropPath += '\\';
  }
  CheckDoorInfoFile(report, host, door, sample ? sample->directory : std::string());
  if (options.moduser)
    report.Ok(std::string(kModuserFileName) + ": written after a validation as " +
              host::LinuxPath(files, DropDirectoryFile(door, kModuserFileName)));
  // These checks do not depend on the drop file and run after problems above as well, so one run
  // shows as many of them as it can.
  if (!options.onResult.empty()) CheckResultCommand(report, files, options);
  CheckDiagnostics(report, options);
  CheckPhoneDatabase(report, files);
  CheckLog(report, files);
  return report.Finish();
}

}  // namespace door
