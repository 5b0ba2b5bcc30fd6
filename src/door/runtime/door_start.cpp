#include "door/runtime/door_start.h"

#include <iterator>
#include <string>
#include <string_view>

#include "door/runtime/door_context.h"
#include "door/runtime/door_input.h"
#include "door/runtime/door_options.h"
#include "door/runtime/door_output.h"
#include "door/runtime/pcboard_drop_file.h"
#include "door/runtime/serial_port.h"
#include "door/runtime/startup_error.h"
#include "door/runtime/status_line.h"
#include "door/runtime/text_drop_files.h"
#include "host/host.h"
#include "host/line_input.h"
#include "host/program_exit.h"
#include "shared/config_file.h"
#include "shared/dos_text.h"

namespace door {

namespace {

constexpr char kBlock[] = "\xFE";
constexpr uint32_t kLockedRateShownMilliseconds = 1000;

// Start-up talks to the bare console: the door window does not exist yet.
void ConsoleLine(DoorContext& door, const std::string& text) {
  host::TextScreen& screen = door.host.Screen();
  screen.Write(text);
  screen.Write("\r\n");
}

void LocalLogon(DoorContext& door) {
  host::Host& h = door.host;
  ConsoleLine(door, std::string(kBlock) + " Local Logon");
  std::string name;
  while (name.empty()) {
    h.Screen().Write(std::string(kBlock) + " Please enter your name: ");
    name = host::ReadConsoleLine(h);
  }
  door.session.CallerName = name;
}

// Compared in this order; the first equal code wins.
constexpr BbsType kBbsTypes[] = {
    {"GAP", "DOOR.SYS", ReadDoorSys},
    {"PCB", "PCBOARD.SYS and USERS", ReadPcboard},
    {"SF", "SFDOORS.DAT", ReadSfdoors},
    {"RBBS", "DORINFO1.DEF", ReadDorinfo},
    {"WC", "CALLINFO.BBS", ReadCallinfo},
    {"TRIBBS", "TRIBBS.SYS", ReadTribbs},
    {"WWIV", "CHAIN.TXT", ReadChainTxt},
    {"DOOR32", "DOOR32.SYS", ReadDoor32Sys},
};

// The editor keeps a BBS type it finds on line 1 by shared::kBbsTypeCodes:
// the two lists hold the same codes.
constexpr bool SameCodesAsTheEditors() {
  if (std::size(kBbsTypes) != shared::kBbsTypeCodes.size()) return false;
  for (size_t i = 0; i < std::size(kBbsTypes); ++i)
    if (kBbsTypes[i].code != shared::kBbsTypeCodes[i]) return false;
  return true;
}
static_assert(SameCodesAsTheEditors());

void ReadDropFile(DoorContext& door, const std::string& bbsType) {
  const std::string code = shared::UpperCaseText(bbsType);
  if (const BbsType* type = FindBbsType(bbsType)) {
    type->read(door);
    return;
  }
  StartupError(door, " Error in configuration--invalid BBS type '" + code + "'!");
}

// Parameter 2 as an IRQ line; text that is no number counts as 0.
void TakeNonstandardIrq(DoorContext& door, const std::string& parameter) {
  const int32_t irq = shared::ParseWholeNumber(parameter).value_or(0);
  if (irq < 0 || irq > 15) StartupError(door, " ERROR: Invalid Nonstandard IRQ!");
  door.session.NonstandardIrq = static_cast<int16_t>(irq);
}

std::string FirstWord(const std::string& name) {
  const size_t blank = name.find(' ');
  return blank == std::string::npos ? name : name.substr(0, blank);
}

// Line 6 becomes the caller's security level on the BBS as it stands: an
// empty line or one that is not a whole number (" 20 ", "NEWUSER") would
// wipe the caller's level, so it is refused as a bad line 5 is, before
// anything is written.
bool NewLevelIsANumber(const shared::ConfigHead& head) {
  return shared::ParseWholeNumber(head.newSecurityLevel).has_value();
}

}  // namespace

// A caller on a port the door has no line for would wait unserved until the
// idle time-out: the door's lines are COM1-COM4 only.
std::string NoLineError(int port) {
  return " ERROR: No line for COM" + std::to_string(port) +
         " (the caller's port): the door's lines are COM1-COM4, named by TMARK_COM1 to "
         "TMARK_COM4!";
}

const BbsType* FindBbsType(const std::string& bbsType) {
  const std::string code = shared::UpperCaseText(bbsType);
  for (const BbsType& type : kBbsTypes)
    if (code == type.code) return &type;
  return nullptr;
}

void DoorStart(DoorContext& door, const std::vector<std::string>& arguments) {
  RuntimeState& runtime = door.runtime;
  DoorSession& session = door.session;
  // The options come out of the command line; the parameters keep their places.
  const std::string optionError = ReadDoorOptions(arguments, &door.options, &runtime.Parameters);
  const std::vector<std::string>& parameters = runtime.Parameters;

  runtime.ExitHandlerInstalled = true;
  if (!optionError.empty()) StartupError(door, optionError);
  ReadDoorConfig(door);
  session.FirstName = FirstWord(session.CallerName);
  if (parameters.size() >= 2) TakeNonstandardIrq(door, parameters[1]);

  if (session.Remote() && (session.ComPort < 1 || session.ComPort > 4))
    StartupError(door, NoLineError(session.ComPort));

  door.port.watchWhileWaiting = WatchSendWait;
  PortOpen(door, session.ComPort);
  PortSetLine(door, session.LockedBaud != 0 ? session.LockedBaud : session.BaudRate, 8, 0, 1);

  const host::TimeOfDay now = door.host.Now();
  session.StartHour = now.hour;
  session.StartMinute = now.minute;
  session.StartSecond = now.second;

  host::TextScreen& screen = door.host.Screen();
  screen.SetAttribute(0x07);
  screen.SetWindow(1, 1, 80, 25);
  screen.ClearWindow();
  screen.SetWindow(1, 1, 80, 23);
  DoorStatusLine(door, true);
}

void ReadDoorConfig(DoorContext& door) {
  const std::vector<std::string>& parameters = door.runtime.Parameters;
  DoorSession& session = door.session;
  if (parameters.empty())
    StartupError(door, " ERROR: Config file name not specified on command line!");

  const std::string& configPath = parameters[0];
  const host::Result<shared::ConfigHead> head = shared::ReadConfigHead(door.host.Files(), configPath);
  const std::string configError = " Error in configuration file '" + configPath + "'!";
  if (head.error() == host::kDosInvalidNumber) StartupError(door, configError);
  if (!head) StartupError(door, " ERROR: Unable to open file '" + configPath + "'!");
  // --drop-dir: the directory the BBS names for this call, instead of line 2.
  session.DropPath =
      door.options.dropDirectory.empty() ? head->dropPath : door.options.dropDirectory;
  session.LockedBaud = head->lockedBaud;

  const bool local = parameters.size() >= 2 && shared::UpperCaseText(parameters[1]) == "/L";
  if (!local) {
    if (session.DropPath.empty() || session.DropPath.back() != '\\') session.DropPath += '\\';
    ReadDropFile(door, head->bbsType);
  }
  if (!NewLevelIsANumber(*head)) StartupError(door, configError);
  if (local) {
    LocalLogon(door);
    return;
  }

  if (session.LockedBaud != 0) {
    ConsoleLine(door, std::string(kBlock) + " Serial port locked at: " +
                std::to_string(session.LockedBaud));
    // The screen is cleared soon after: the sysop sees the line for a
    // moment, as on the PC. Headless nobody would.
    host::Host& h = door.host;
    if (!h.Headless()) h.Delay(kLockedRateShownMilliseconds);
  }
}

void DoorExitHandler(DoorContext& door) {
  RuntimeState& runtime = door.runtime;
  if (!runtime.ExitHandlerInstalled || runtime.ExitHandlerRan) return;
  runtime.ExitHandlerRan = true;
  runtime.Ending = true;

  // The handler already runs for an end of the program; a second end asked
  // for on the way (a signal during a send) must not cut the clean-up short.
  try {
    DoorSetColor(door, 7, 0);
  } catch (const host::ProgramExit&) {
  }
  try {
    PortClose(door);
  } catch (const host::ProgramExit&) {
  }

  host::TextScreen& screen = door.host.Screen();
  screen.SetAttribute(0x07);
  screen.SetWindow(1, 24, 80, 25);
  screen.ClearWindow();
}

}  // namespace door
