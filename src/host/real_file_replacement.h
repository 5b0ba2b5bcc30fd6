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
// replacement of the same file.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "host/dos_error.h"

namespace host {

// `linuxPath` is resolved already; see FileSystem::ReplaceFile.
DosError ReplaceRealFile(const std::string& linuxPath, const std::vector<std::string>& chunks,
                         const std::function<void(size_t index)>& afterEachChunk);

}  // namespace host
