#pragma once
// DOOR.SYS as the door information file: the BBS wrote it for this call and
// reads it back after the door (Synchronet's "Modify User Data", WWIV,
// Mystic and Maximus scripts). The rewrite touches two lines and carries
// every other byte through as the BBS wrote it, each line with its own end.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace door {

inline constexpr int kDoorSysPhoneLine = 12;
inline constexpr int kDoorSysSecurityLevelLine = 15;
inline constexpr int kDoorSysTimeCreditsLine = 42;

// The added time in whole minutes, as DOOR.SYS and MODUSER.DAT count it.
inline int32_t AddedMinutes(uint16_t addedSeconds) { return addedSeconds / 60; }

// `original` rewritten: line 15 becomes `newSecurityLevel` (without line
// breaks), and line 42, where the file has it and it holds a whole number
// or nothing, becomes that number plus `addedMinutes`. A file shorter than
// 15 lines gains empty lines up to line 15. Lines end as they ended (CR LF,
// CR or LF alone; an added line takes the last line's end, or the file's
// first, CR LF in a file without one); what follows a Ctrl-Z mark stays at
// the end as it was.
// The pieces are the file's lines, each with its end, then the rest after
// the mark; their concatenation is the new file.
std::vector<std::string> RewriteDoorSys(std::string_view original,
                                        std::string_view newSecurityLevel, int32_t addedMinutes);

}  // namespace door
