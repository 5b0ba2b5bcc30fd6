#pragma once
// The record of the current call, filled by DoorStart and read throughout
// the door.

#include <cstdint>
#include <string>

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
  // The caller's record number and the node, as the drop file names them
  // (empty where it does not): for the sysop's own tools, never shown.
  std::string UserNumber;
  std::string Node;
  // The drop file read, as the door named it (DropPath and the file name).
  std::string DropFile;

  // A caller is on the line (rather than the sysop alone at the console).
  bool Remote() const { return BaudRate != 0; }
};

}  // namespace door
