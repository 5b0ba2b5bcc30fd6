#pragma once
// Spitfire's door information file as the validation door holds it: found
// in the current directory under one of five names, its 39 lines read, and
// rewritten with the caller's new security level and time.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace door {

inline constexpr int kDoorInfoLineCount = 39;
inline constexpr int kCallerNameLine = 2;
inline constexpr int kBaudRateLine = 5;
inline constexpr int kSecurityLevelLine = 11;
inline constexpr int kTimeSecondsLine = 16;
inline constexpr int kPhoneNumberLine = 31;
inline constexpr int kDateLine = 39;

struct DoorInfoFile {
  // The candidate name found, in capitals as the door knows it (for messages).
  std::string FileName;
  // The entry as spelled on disk (for opening).
  std::string DiskName;
  // Lines[1] to Lines[39]; Lines[0] is unused. A read sets only the lines
  // the file has; the others keep what they held.
  std::array<std::string, kDoorInfoLineCount + 1> Lines;
};

DoorInfoFile& DoorInfo();
// Empties the record (for the tests).
void ResetDoorInfo();

// Line 31: the caller's voice phone number exactly as the BBS wrote it.
const std::string& PhoneNumberLine();

// The first of SFDOORS.DAT, SFMAIN.DAT, SFFILE.DAT, SFMESS.DAT, SFSYSOP.DAT
// present in the current directory; none present ends the door (error 1).
void FindDoorInfoFile();
// Reads the file found into Lines and applies the date rule to line 39; a
// file that cannot be opened ends the door (error 2).
void ReadDoorInfoFile();
// Replaces the file with its 39 lines as rewritten, calling lineWritten(k)
// after line k has been written. The file keeps its owner, group, mode and
// links, and stays the old one whole until the new one is complete. A
// failure is a fatal file error.
void RewriteDoorInfoFile(const std::string& newSecurityLevel, uint16_t addedSeconds,
                         const std::function<void(int16_t lineNumber)>& lineWritten);

// The 39 lines as the rewrite writes them (each without its CR LF).
std::array<std::string, kDoorInfoLineCount + 1> RewrittenLines(const std::string& newSecurityLevel,
                                                               uint16_t addedSeconds);

}  // namespace door
