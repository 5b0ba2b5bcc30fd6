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
#include "door/validation/door_check.h"
#include "door/validation/door_program.h"
#include "door/validation/validation_context.h"
#include "host/cp437.h"
#include "host/host.h"
#include "host/line_backends.h"
#include "host/program_exit.h"
#include "host/real_file_system.h"
#include "host/real_host.h"
#include "shared/dos_text.h"

namespace {

constexpr char kUsage[] = R"(Usage: tmark [OPTION]... CONFIG [/L | IRQ]
The Tollmark door: validates a BBS's new callers by their voice phone number.

Parameters:
  CONFIG             the configuration file, normally TMARK.CFG
  /L                 local log-on: the sysop at the keyboard, no drop file
  IRQ                0-15, the IRQ of a serial port off its standard one

Options, anywhere on the command line (without them the door works as the
DOS door did):
  --drop-dir=DIR     the drop files are in DIR (not in configuration line 2's
                     directory); the door information file is looked for there
                     first, then in the current directory
  --node=N           the node: DORINFO<N>.DEF before DORINFO1.DEF, and
                     TMARK_NODE for --on-result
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
  --check            report what the door would do with CONFIG and change
                     nothing; exit status 0 when usable, 1 when not
  --help             this text
  --version          the version

Environment:
  TMARK_COM1 ... TMARK_COM4
                     the line of COMn: a device path, stdio, fd:N, telnet:N or
                     connect:HOST:PORT (no default: a serial device is opened
                     only when named)
  COMSPEC, SHELL     the sysop's shell for Alt-D
  The command of --on-result gets TMARK_OUTCOME (validated, in-use, quit or
  refused), TMARK_CALLER, TMARK_PHONE, TMARK_OLD_LEVEL, TMARK_NEW_LEVEL,
  TMARK_ADDED_MINUTES, TMARK_NODE, TMARK_USER_NUMBER and TMARK_DROP_FILE.

See tmark(1).
)";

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
  for (const std::string& line : report.lines) std::puts(host::Cp437ToUtf8(line).c_str());
  return report.usable ? 0 : 1;
}

// A DOOR32.SYS names the caller's line itself; known before the host is
// made, a terminal there is never taken for the sysop's console.
void TakeTheDropFilesLine(const door::DoorOptions& options,
                          const std::vector<std::string>& parameters) {
  if (parameters.empty()) return;
  host::RealFileSystem files;
  if (const std::optional<int32_t> handle = door::Door32Handle(files, parameters[0], options))
    host::SetDropFileLine(1, host::LineOfHandle(*handle));
}

// Anything but an ordinary end is a run-time error: one line for the sysop.
int RunTimeError(door::DoorContext& door, const std::string& what) {
  host::ShowEndNotice(door.host, "\xFE Run-time error: " + what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  {
    door::DoorOptions options;
    std::vector<std::string> parameters;
    // A wrong option is the door's start-up error, from DoorStart.
    if (door::ReadDoorOptions(arguments, &options, &parameters).empty()) {
      if (const std::optional<int> code = AnswerWithoutACall(options, parameters)) return *code;
      const bool localLogon =
          parameters.size() >= 2 && shared::UpperCaseText(parameters[1]) == "/L";
      if (!localLogon) TakeTheDropFilesLine(options, parameters);
    }
  }

  host::Result<std::unique_ptr<host::Host>, std::string> created = host::CreateRealHost({});
  if (!created) {
    std::fprintf(stderr, "tmark: %s\n", created.error().c_str());
    return 1;
  }
  std::unique_ptr<host::Host> realHost = std::move(*created);

  door::ValidationContext door(*realHost);
  int code = 0;
  try {
    door::DoorStart(door, arguments);
    door::DoorMain(door);
  } catch (const host::ProgramExit& end) {
    host::ShowExitNotice(*realHost, end);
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
