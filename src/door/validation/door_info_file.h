#pragma once
// Spitfire's door information file as the validation door holds it: found
// in the current directory under one of five names, its 39 lines read, and
// rewritten with the caller's new security level and time.
//
// With --drop-dir it is looked for in the drop-file directory first, where
// the BBS wrote it; with --doorsys the BBS's DOOR.SYS stands for it there
// (the phone number on line 12, the rewrite of door_sys_rewrite.h).

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "door/validation/validation_context.h"

namespace door {

inline constexpr int kCallerNameLine = 2;
inline constexpr int kBaudRateLine = 5;
inline constexpr int kSecurityLevelLine = 11;
inline constexpr int kTimeSecondsLine = 16;
inline constexpr int kPhoneNumberLine = 31;
inline constexpr int kDateLine = 39;

// `name` in `directory` (a DOS-style path; "" for the current directory).
std::string InDirectory(const std::string& directory, const std::string& name);
// The file `name` in the drop-file directory, spelled as it is there when
// it is there already.
std::string DropDirectoryFile(DoorContext& door, const std::string& name);

// Line 31 (DOOR.SYS: line 12): the caller's voice phone number exactly as
// the BBS wrote it.
const std::string& PhoneNumberLine(const ValidationContext& door);

// The first of SFDOORS.DAT, SFMAIN.DAT, SFFILE.DAT, SFMESS.DAT, SFSYSOP.DAT
// present in the current directory; none present ends the door (error 1).
void FindDoorInfoFile(ValidationContext& door);
// Reads the file found into Lines and applies the date rule to line 39; a
// file that cannot be opened, or is no regular file, ends the door (error
// 2). A symbolic link made by another user than root, the door's user or
// the owner of its directory is refused (RefuseHandBackFile, hand_back_file.h), and so is,
// in the drop-file directory, a file owned by another user than those.
// Its first kTextFileReadLimit bytes are read; the rest counts as absent.
void ReadDoorInfoFile(ValidationContext& door);
// Replaces the file with its 39 lines as rewritten, calling lineWritten(k)
// after line k has been written. The file keeps its owner, group, mode and
// links, and stays the old one whole until the new one is complete. Only
// the file read is replaced: another in its place, or one that the read's
// rules refuse now, is refused (RefuseHandBackFile). Any other failure is a
// fatal file error.
void RewriteDoorInfoFile(ValidationContext& door, const std::string& newSecurityLevel,
                         uint16_t addedSeconds,
                         const std::function<void(int16_t lineNumber)>& lineWritten);

// Puts back the bytes the BBS wrote, after a rewrite that is being taken
// back, under the same rules as the rewrite (no link of another user, the
// owner checked where the BBS writes it); the file is then the door's own,
// so no identity is compared. Reports what failed instead of ending the
// program, which is ending already.
[[nodiscard]] host::DosError RestoreDoorInfoFile(ValidationContext& door);

// The names the door information file is looked for under: the five
// Spitfire names and DOOR.SYS.
std::vector<std::string> DoorInfoFileNames();

// The 39 lines as the rewrite writes them (each without its CR LF).
std::array<std::string, kDoorInfoLineCount + 1> RewrittenLines(const ValidationContext& door,
                                                               const std::string& newSecurityLevel,
                                                               uint16_t addedSeconds);

}  // namespace door
