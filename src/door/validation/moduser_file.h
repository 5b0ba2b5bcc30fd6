#pragma once
// MODUSER.DAT: what Synchronet's "Modify User Data" reads back from the drop
// directory after a door whose drop file is not DOOR.SYS. Nine lines, each
// a change to the caller's record; an empty line changes nothing.

#include <cstdint>
#include <string>
#include <string_view>

namespace door {

inline constexpr char kModuserFileName[] = "MODUSER.DAT";

// The whole file: line 2 the new security level (without line breaks),
// line 9 the minutes to add, every other line empty; each ends with CR LF.
std::string ModuserFileBytes(std::string_view newSecurityLevel, int32_t addedMinutes);

struct DoorContext;

// --moduser: replaces MODUSER.DAT in the drop-file directory whole (the
// same safety as the door information file's rewrite). A symbolic link of
// another user there, anything but a regular file, or a file owned by
// another user than root, the door's user or the directory's owner, is
// refused (RefuseHandBackFile); any other failure is a fatal file error.
void WriteModuserFile(DoorContext& door, std::string_view newSecurityLevel, int32_t addedMinutes);

}  // namespace door
