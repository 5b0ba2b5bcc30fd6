#pragma once
// DOOR32.SYS, the drop file of the BBSes that hand a door its connection as
// a descriptor: eleven lines read with the rules of the other text drop
// files (a short file reads as empty lines and zeros; a number line that is
// not a whole number is a read error).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "door/runtime/door_options.h"
#include "door/runtime/door_session.h"

namespace host {
class FileSystem;
}

namespace door {

struct Door32Sys {
  int32_t CommType = 0;  // line 1: 0 local, 1 serial, 2 telnet
  int32_t Handle = 0;    // line 2: the connection's descriptor
  int32_t BaudRate = 0;  // line 3
  std::string BbsName;   // line 4
  int32_t UserNumber = 0;  // line 5: the caller's record number
  std::string RealName;    // line 6
  std::string Alias;       // line 7
  int16_t SecurityLevel = 0;  // line 8
  int16_t MinutesLeft = 0;    // line 9
  // Line 10, the terminal: a number (0 ASCII, 1 ANSI, 2 AVATAR, higher
  // ones ANSI too) or a word (Maximus writes ANSI or ASCII).
  bool Ansi = false;
  int32_t Node = 0;           // line 11

  bool operator==(const Door32Sys&) const = default;
};

inline constexpr int32_t kDoor32Local = 0;

class DropFileLines;

// Line 10 as the caller's terminal: ANSI for the words ANSI and AVATAR (in
// any case, blanks around them allowed) and for a number above 0; plain for
// anything else. The door needs nothing else of the line, so nothing on it
// is a read error.
bool Door32EmulationIsAnsi(const std::string& line);

// The eleven lines in order; a read failure stays with `in`.
Door32Sys ReadDoor32Lines(DropFileLines& in);

// The fields of the file's bytes; *readFailed tells whether a number line
// failed (the fields before it are filled, those after it are zero).
Door32Sys ParseDoor32Sys(std::vector<uint8_t> bytes, bool* readFailed);

// The caller's fields of the session as DOOR32.SYS gives them: a local
// comm type is a local session (no port, rate 0); any other is COM1, the
// line named by the file's handle unless TMARK_COM1 names another.
void StoreDoor32Caller(const Door32Sys& file, DoorSession& session);

// Before the door starts (before the host is made, so that a terminal that
// is the caller's line never becomes the sysop's console): the descriptor
// that DOOR32.SYS hands over, when configuration line 1 is DOOR32 and the
// file names a remote caller. Nothing when anything is missing: start-up
// then reports it as always.
std::optional<int32_t> Door32Handle(host::FileSystem& files, const std::string& configPath,
                                    const DoorOptions& options);

}  // namespace door
