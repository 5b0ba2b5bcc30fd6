/*
 * Replaces a file that the BBS reads back, with the file system's rules asked before the attempt
 * and once more if it is denied. Failures end the program, so a return from ReplaceHandBackFile
 * means the new content is in place.
 */
#include "door/validation/hand_back_file.h"

#include "door/runtime/door_context.h"
#include "host/host.h"
#include "host/program_exit.h"

namespace door {

const char* RefusalReason(host::FileRefusal refusal) {
  switch (refusal) {
    case host::FileRefusal::kNone: return "";
    case host::FileRefusal::kLinkOfAnotherUser: return "a symbolic link made by another user";
    case host::FileRefusal::kNotRegularFile: return "not a regular file";
    case host::FileRefusal::kOwnedByAnotherUser: return "owned by another user";
    case host::FileRefusal::kNotTheFileRead: return "replaced by another file since it was read";
  }
  // Reached only by a value outside the listed ones. Without a default case, a compiler that
  // checks enum switches can point out a newly added refusal.
  return "";
}

void RefuseHandBackFile(DoorContext& door, const std::string& name, const std::string& diskName,
                        host::FileRefusal refusal) {
  const std::string why = RefusalReason(refusal);
  host::TextScreen& screen = door.host.Screen();
  screen.SetAttribute(0x0F);
  screen.Write("\xFE " + name + " refused: " + why + "\r\n");
  door.host.ConsoleNotice("tmark: " + name + " refused, " + why + ": " +
                          host::LinuxPath(door.host.Files(), diskName));
  host::FatalFileError(host::kDosAccessDenied);
}

void ReplaceHandBackFile(DoorContext& door, const std::string& name, const std::string& diskName,
                         const std::vector<std::string>& chunks, const host::HandBackRules& rules,
                         const std::function<void(size_t index)>& afterEachChunk) {
  host::FileSystem& files = door.host.Files();
  // A refusal found here ends the door before the replacement is tried, so no chunk is written.
  if (const host::FileRefusal refusal = files.HandBackRefusal(diskName, rules);
      refusal != host::FileRefusal::kNone)
    RefuseHandBackFile(door, name, diskName, refusal);
  const host::DosError status = files.ReplaceHandBackFile(diskName, chunks, afterEachChunk, rules);
  if (status == host::kDosOk) return;
  // Refused on the open file: changed between the look and the replacement.
  if (status == host::kDosAccessDenied) {
    if (const host::FileRefusal refusal = files.HandBackRefusal(diskName, rules);
        refusal != host::FileRefusal::kNone)
      RefuseHandBackFile(door, name, diskName, refusal);
  }
  // An access denial for which the rules give no refusal also lands here, and is reported as the
  // plain file error.
  host::FatalFileError(status);
}

}  // namespace door
