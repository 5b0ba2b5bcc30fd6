#pragma once
// The files a BBS hands the door and reads back after it (the door
// information file, DOOR.SYS, MODUSER.DAT): replaced only when the file
// system's rules for them hold, and refused in words where they do not.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "host/file_system.h"

namespace door {

struct DoorContext;

// Why the rules refused a hand-back file, in words.
const char* RefusalReason(host::FileRefusal refusal);

// The file `name` (found as `diskName`) refused: a line on the local
// screen, the trace line "tmark: NAME refused, WHY: PATH" for the sysop,
// then the fatal file error 5 (access denied).
[[noreturn]] void RefuseHandBackFile(DoorContext& door, const std::string& name,
                                     const std::string& diskName, host::FileRefusal refusal);

// Replaces the hand-back file `diskName` under `rules`, refusing it as
// RefuseHandBackFile does; any other failure is a fatal file error.
void ReplaceHandBackFile(DoorContext& door, const std::string& name, const std::string& diskName,
                         const std::vector<std::string>& chunks, const host::HandBackRules& rules,
                         const std::function<void(size_t index)>& afterEachChunk);

}  // namespace door
