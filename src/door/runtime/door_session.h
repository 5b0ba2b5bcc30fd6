#pragma once
// The record of the current call and the runtime state kept beside it. One
// instance each for the whole run.

#include <cstdint>
#include <string>
#include <vector>

namespace door {

struct DoorSession {
  std::string CallerName;
  std::string FirstName;
  std::string ProgramName;
  bool AnsiMode = true;
  int16_t SecurityLevel = 0;
  int32_t BaudRate = 0;  // 0: a local session, nobody on the line
  int16_t TimeLimit = 60;
  int32_t LockedBaud = 0;
  std::string DropPath;
  int16_t NonstandardIrq = 0;
  int16_t ComPort = 0;
  uint16_t StartHour = 0;
  uint16_t StartMinute = 0;
  uint16_t StartSecond = 0;

  // A caller is on the line (rather than the sysop alone at the console).
  bool Remote() const { return BaudRate != 0; }
};

struct RuntimeState {
  uint16_t VideoSegment = 0xB800;
  bool InChat = false;
  bool StatusHelp = false;
  int16_t RememberedCursorShape = -1;
  int16_t MultitaskerIndex = 0;
  // The command line the door was started with (parameters only).
  std::vector<std::string> Parameters;
  bool ExitHandlerInstalled = false;
  bool ExitHandlerRan = false;
};

DoorSession& Session();
RuntimeState& Runtime();

// Puts every piece of program-wide door state back to its initial values
// (session, runtime state, port, local interpreter). For the tests.
void ResetDoorState();

}  // namespace door
