// TMARK: the validation door. The runtime starts the call, the door's own
// program runs it, and every end passes once through the exit handler.
// --help, --version and --check answer without a call.

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "door/runtime/door32_drop_file.h"
#include "door/runtime/door_options.h"
#include "door/runtime/door_start.h"
#include "door/runtime/startup_error.h"
#include "door/validation/decision.h"
#include "door/validation/door_check.h"
#include "door/validation/door_program.h"
#include "door/validation/validation_context.h"
#include "host/cp437.h"
#include "host/host.h"
#include "host/line_backends.h"
#include "host/program_exit.h"
#include "host/real_file_system.h"
#include "host/real_host.h"
#include "host/standard_streams.h"
#include "shared/dos_text.h"

namespace {

constexpr char kUsage[] = R"(Usage: tmark [OPTION]... CONFIG [/L | IRQ]
The Tollmark door: validates a BBS's new callers by their voice phone number.

Parameters:
  CONFIG             the configuration file, normally TMARK.CFG
  /L                 local log-on: the sysop at the keyboard types a name and
                     no drop file is read; a validation is a real one (the
                     number of the door information file here is recorded):
                     try it on a copy of the board
  IRQ                0-15, the IRQ of a serial port off its standard one

Options, anywhere on the command line (without them the door works as the
DOS door did):
  --drop-dir=DIR     the drop files are in DIR (not in configuration line 2's
                     directory); the door information file is looked for there
                     first, then in the current directory
  --node=N           the node: its DORINFO file before DORINFO1.DEF
                     (DORINFO<N>.DEF; from node 10 Synchronet's DORINFOA.DEF...,
                     then ENiGMA's DORINFO0.DEF, DORINFOa.DEF..., then
                     DORINFO<N>.DEF), and TMARK_NODE for --on-result
  --doorsys          DOOR.SYS in the drop-file directory is the door information
                     file: the number from line 12, the new level into line 15,
                     the added minutes onto line 42
  --moduser          after a validation, MODUSER.DAT in the drop-file directory
                     (Synchronet's "Modify User Data")
  --on-result=CMD    after each decision, /bin/sh -c CMD with the outcome in its
                     environment (at most 30 seconds)
  --on-result-required
                     the --on-result command is the upgrade's hand-back: when
                     it fails for a validation, the validation is taken back
  --charset=SET      what the caller's terminal speaks: cp437, utf-8 or auto
  --diagnostics=FILE every line for the sysop (start-up errors, the trace of
                     each call, the output of --on-result) appended to FILE
                     (made 0640 when missing; a symbolic link is refused);
                     --diagnostics=syslog: to the system log instead
  --headless         take no terminal for the sysop's console, not even the
                     controlling one (under a BBS that gives the door a
                     terminal nobody watches)
  --check            report what the door would do with CONFIG and change
                     nothing; exit status 0 when usable, 1 when not
  --sample=PATH      with --check: check against this drop file, or the drop
                     files in this directory, as the BBS would write them
  -h, --help         this text
  --version          the version

Environment:
  TMARK_COM1 ... TMARK_COM4
                     the line of COMn: a device path, stdio, fd:N, telnet:N or
                     connect:HOST:PORT (no default: a serial device is opened
                     only when named)
  COMSPEC, SHELL     the sysop's shell for Alt-D
  The command of --on-result gets TMARK_OUTCOME (validated, in-use, quit,
  refused or no-number), TMARK_CALLER, TMARK_PHONE, TMARK_OLD_LEVEL,
  TMARK_NEW_LEVEL, TMARK_ADDED_MINUTES, TMARK_NODE, TMARK_USER_NUMBER and
  TMARK_DROP_FILE.

See tmark(1).
)";

void PrintReport(const door::CheckReport& report) {
  for (const std::string& line : report.lines) std::puts(host::Cp437ToUtf8(line).c_str());
}

// Any argument that begins so asks for a check, a wrong one too.
bool AsksForACheck(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments)
    if (argument.rfind("--check", 0) == 0) return true;
  return false;
}

// --help, --version, --check: an answer without a call; the exit status,
// or nothing when the door is to run.
std::optional<int> AnswerWithoutACall(const door::DoorOptions& options,
                                      const std::vector<std::string>& parameters) {
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::puts("tmark (Tollmark) " TOLLMARK_VERSION);
    return 0;
  }
  if (!options.check) return std::nullopt;
  host::RealFileSystem files;
  const door::CheckReport report = door::CheckDoor(files, options, parameters);
  PrintReport(report);
  return report.usable ? 0 : 1;
}

// The line a DOOR32.SYS names itself, or empty; known before the host is
// made, a terminal there is never taken for the sysop's console. For comm
// type 0 the caller is on standard input and output when those are a
// caller's line and not the sysop's terminal.
std::string TheDropFilesLine(const door::DoorOptions& options,
                             const std::vector<std::string>& parameters) {
  if (parameters.empty()) return {};
  host::RealFileSystem files;
  const std::optional<int32_t> handle = door::Door32Handle(files, parameters[0], options);
  if (!handle) return {};
  if (*handle != door::kDoor32StandardStreams) return host::LineOfHandle(*handle);
  if (host::StandardStreamsAreACallersLine()) return "stdio";
  return {};
}

// Anything but an ordinary end is a run-time error: one line for the sysop.
int RunTimeError(door::DoorContext& door, const std::string& what) {
  host::ShowEndNotice(door.host, "\xFE Run-time error: " + what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  host::RealHostOptions hostOptions;
  {
    door::DoorOptions options;
    std::vector<std::string> parameters;
    const std::string optionError = door::ReadDoorOptions(arguments, &options, &parameters);
    if (optionError.empty()) {
      if (const std::optional<int> code = AnswerWithoutACall(options, parameters)) return *code;
      const bool localLogon =
          parameters.size() >= 2 && shared::UpperCaseText(parameters[1]) == "/L";
      if (!localLogon) hostOptions.door32Line = TheDropFilesLine(options, parameters);
    } else if (AsksForACheck(arguments)) {
      PrintReport(door::CheckOptionError(optionError));
      return 1;
    }
    // Otherwise a wrong option is the door's start-up error, from
    // DoorStart, told where the sysop asked.
    hostOptions.headless = options.headless;
    hostOptions.diagnostics = options.diagnostics;
  }

  host::Result<std::unique_ptr<host::Host>, std::string> created = host::CreateRealHost(hostOptions);
  if (!created) {
    std::fprintf(stderr, "tmark: %s\n", created.error().c_str());
    return 1;
  }
  std::unique_ptr<host::Host> realHost = std::move(*created);

  door::ValidationContext door(*realHost);
  int code = 0;
  try {
    if (const std::string problem = host::DiagnosticsProblem(*realHost); !problem.empty())
      door::StartupError(door, " ERROR: Unable to open the diagnostics file '" +
                                   hostOptions.diagnostics + "' (" + problem + ")!");
    door::DoorStart(door, arguments);
    door::DoorMain(door);
  } catch (const host::ProgramExit& end) {
    host::ProgramExit told = end;
    if (!told.why.empty()) told.why = door::TraceOfEnd(door, told.why);
    host::ShowExitNotice(*realHost, told);
    code = end.code;
  } catch (const std::exception& e) {
    code = RunTimeError(door, e.what());
  } catch (...) {
    code = RunTimeError(door, "unknown exception");
  }

  // The exit handler writes to the caller and closes the port; a failure in
  // it must not skip restoring the terminal.
  try {
    door::DoorExitHandler(door);
  } catch (const host::ProgramExit& end) {
    if (code == 0) code = end.code;
  } catch (...) {
    if (code == 0) code = 1;
  }

  host::ShutdownRealHost(*realHost);
  return code;
}
