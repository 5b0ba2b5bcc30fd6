#pragma once
// Replacing a file's whole content on the real file system so that it keeps
// what the BBS relies on (owner, group, mode, hard links, extended
// attributes) and is never found half-written.
//
// Where a new file beside it can carry all of that (the owner can be kept,
// the file has one link and no extended attributes, the directory takes new
// files), the new content goes into an unnamed file (O_TMPFILE) that gets a
// name only to be renamed over the old one at once. Otherwise the file is
// rewritten in place: its space reserved first, the whole new content in
// one write, then truncated to it and synced; a write that fails puts the
// old content back. No temporary file outlives the call, and a name left by
// a process killed between naming and renaming is removed by the next
// replacement of the same file, and by RemoveLeftoversOf.
//
// Where the file is rewritten in place and the new content is shorter, the
// write puts a Ctrl-Z after it, which the cut then takes away: a program
// killed between the two leaves the new content, the mark and the old
// file's last bytes, and readers that stop at Ctrl-Z read the new content.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "host/dos_error.h"
#include "host/file_system.h"

namespace host {

// `linuxPath` is resolved already; see FileSystem::ReplaceFile, and with
// `rules` FileSystem::ReplaceHandBackFile.
DosError ReplaceRealFile(const std::string& linuxPath, const std::vector<std::string>& chunks,
                         const std::function<void(size_t index)>& afterEachChunk,
                         const HandBackRules* rules);

// Removes the temporary files that killed processes left in the directory
// for the files `names` (see FileSystem::RemoveLeftoverTemporaries).
void RemoveLeftoversOf(const std::string& linuxDirectory, const std::vector<std::string>& names);

}  // namespace host
