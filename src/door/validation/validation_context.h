#pragma once
// The validation door's context: the runtime's door context, and beside it
// what the door's own flow keeps for the call, the door information file
// and the caller's eligibility. The runtime never sees this part.

#include <array>
#include <string>

#include "door/runtime/door_context.h"
#include "host/file_system.h"

namespace door {

inline constexpr int kDoorInfoLineCount = 39;

// Spitfire's door information file as the validation door holds it, or
// with --doorsys the BBS's DOOR.SYS.
struct DoorInfoFile {
  // The candidate name found, in capitals as the door knows it (for messages).
  std::string FileName;
  // Where it was found and the entry as spelled on disk (for opening).
  std::string DiskName;
  // Lines[1] to Lines[39]; Lines[0] is unused. A read sets only the lines
  // the file has; the others keep what they held.
  std::array<std::string, kDoorInfoLineCount + 1> Lines;
  // DOOR.SYS: rewritten from the bytes as read, not from the lines.
  bool DoorSys = false;
  // The file as read: what a validation taken back puts back.
  std::string Bytes;
  // Found in the drop-file directory, where the BBS wrote it (not in the
  // door's own directory).
  bool InDropDirectory = false;
  // The file read: the rewrite replaces this file and no other.
  host::FileIdentity Identity;
};

struct Eligibility {
  bool NumberFound = false;    // the caller's number is in the phone database
  bool NumberMissing = false;  // the door information file gives no number at all
  bool Eligible = false;       // the caller may be validated automatically
};

struct ValidationContext : DoorContext {
  using DoorContext::DoorContext;

  DoorInfoFile doorInfo;
  Eligibility eligibility;
};

}  // namespace door
