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
  // ones ANSI too) or a word (Maximus writes ANSI or ASCII:
  // src/max/core/dropfile.c:347).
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

// The rate a DOOR32.SYS caller on a line counts at when the file gives none
// (0): a remote session needs one, and the BBSes write it for their telnet
// callers.
inline constexpr int32_t kDoor32RateWhenNone = 38400;

// The caller's fields of the session as DOOR32.SYS gives them. The caller is
// on COM1 when the file says so (comm type 1 or 2) or when a line is named
// for COM1 (`lineNamed`: TMARK_COM1, or the door's standard input and output
// taken for the caller's line, see Door32Handle); else the session is local
// (no port, rate 0). A remote caller without a rate counts at
// kDoor32RateWhenNone.
void StoreDoor32Caller(const Door32Sys& file, bool lineNamed, DoorSession& session);

// Before the door starts (before the host is made, so that a terminal that
// is the caller's line never becomes the sysop's console), when
// configuration line 1 is DOOR32: the descriptor that DOOR32.SYS hands over
// for a remote caller, or kDoor32StandardStreams for comm type 0 (which
// WWIV on Linux writes for every caller, bbs/dropfile.cpp:92-101, and
// Synchronet's Standard I/O method for its callers on the door's standard
// input and output, src/sbbs3/xtrn_sec.cpp:968-969); whether those are the
// caller's line is the host's to tell. Nothing when anything
// is missing: start-up then reports it as always.
inline constexpr int32_t kDoor32StandardStreams = -2;
std::optional<int32_t> Door32Handle(host::FileSystem& files, const std::string& configPath,
                                    const DoorOptions& options);

}  // namespace door
